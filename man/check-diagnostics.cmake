# Checks that the DIAGNOSTICS table of the manual page lists every code of
# the program, each with its message and exit status, and no other code.
#   cmake -DFAULTS=src/fault/fault.cc -DPAGE=man/quelmaro.1 -P check-diagnostics.cmake
file(READ "${FAULTS}" faults)
file(READ "${PAGE}" page)

string(REGEX MATCHALL "{\"[FM][0-9][0-9][0-9][0-9]\", \"[^\"]*\", [0-9]+, Kind::[A-Za-z]+}"
       entries "${faults}")
list(LENGTH entries count)
if(count EQUAL 0)
  message(FATAL_ERROR "no codes found in ${FAULTS}")
endif()

set(missing "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "{\"([^\"]*)\", \"([^\"]*)\", ([0-9]+),.*" "\\1" code "${entry}")
  string(REGEX REPLACE "{\"([^\"]*)\", \"([^\"]*)\", ([0-9]+),.*" "\\2" text "${entry}")
  string(REGEX REPLACE "{\"([^\"]*)\", \"([^\"]*)\", ([0-9]+),.*" "\\3" status "${entry}")
  string(FIND "${page}" "\n${code}\t${status}\tT{\n.B \"${text}\"\n" at)
  if(at EQUAL -1)
    string(APPEND missing "  ${code} (${status}) ${text}\n")
  endif()
endforeach()

string(REGEX MATCHALL "\n[FM][0-9][0-9][0-9][0-9]\t" rows "${page}")
list(LENGTH rows listed)

if(missing OR NOT listed EQUAL count)
  message(FATAL_ERROR "${PAGE} lists ${listed} codes, ${FAULTS} has ${count}; "
                      "not in the table as code, status and message:\n${missing}")
endif()
message(STATUS "${count} codes listed with their messages and exit statuses")

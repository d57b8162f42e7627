# Hardening builds, included before the program's own targets so that their
# flags reach every one of them:
# - QUELMARO_SANITIZE builds everything with AddressSanitizer and
#   UndefinedBehaviorSanitizer; any report ends the process.
# - QUELMARO_FUZZ builds the libFuzzer targets (clang++ only), with the
#   program's code instrumented for coverage and sanitized the same way.
# - QUELMARO_FUZZ_REPLAY replays the committed fuzz inputs as tests.
option(QUELMARO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QUELMARO_FUZZ "Build the libFuzzer targets (clang++ only)" OFF)
option(QUELMARO_FUZZ_REPLAY "Replay the fuzz corpus and regression inputs in the tests" ON)

set(QUELMARO_SANITIZERS
    -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
    -fno-omit-frame-pointer)

if(QUELMARO_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(WARNING "QUELMARO_FUZZ needs clang++ for libFuzzer; the fuzz targets are not built")
  set(QUELMARO_FUZZ OFF)
endif()

if(QUELMARO_SANITIZE OR QUELMARO_FUZZ)
  # g++ gives false maybe-uninitialized warnings inside the standard library
  # (std::function in std::regex) under AddressSanitizer.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND QUELMARO_WARNINGS -Wno-maybe-uninitialized)
  endif()
  add_compile_options(${QUELMARO_SANITIZERS})
  add_link_options(${QUELMARO_SANITIZERS})
endif()
if(QUELMARO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

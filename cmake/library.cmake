# The installed library: libquelmaro.a and libquelmaro.so (with its SONAME),
# the public headers of include/quelmaro/, a CMake package
# (find_package(quelmaro) gives quelmaro::quelmaro, the shared library, and
# quelmaro::quelmaro_static) and a pkg-config file (quelmaro.pc).
#
# Its code is the unit lib and every unit it links, by the table of
# src/CMakeLists.txt, compiled a second time as position-independent code
# (-fPIC, not the programs' -fPIE) with every symbol hidden but the
# interface's (quelmaro/api.h). The programs keep their own objects, so
# that they stay as they are built.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
find_package(Threads REQUIRED)

# The folders the unit `folder` links, itself among them, from the table.
function(quelmaro_closure folder out)
  get_property(units GLOBAL PROPERTY QUELMARO_UNITS)
  set(todo ${folder})
  set(seen "")
  while(todo)
    list(POP_FRONT todo current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    foreach(unit IN LISTS units)
      string(REPLACE ":" ";" fields "${unit}")
      list(GET fields 0 name)
      if(name STREQUAL current)
        list(LENGTH fields count)
        if(count GREATER 1)
          list(GET fields 1 deps)
          string(REPLACE "," ";" deps "${deps}")
          list(APPEND todo ${deps})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

quelmaro_closure(lib library_folders)
set(library_sources "")
set(library_links "")
set(library_definitions "")
foreach(folder IN LISTS library_folders)
  if(folder STREQUAL "quelmaro")
    continue()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cc$")
  list(APPEND library_sources ${sources})
  # What the unit needs from outside the project (Eigen, ...) and defines
  # for its users (EIGEN_DONT_VECTORIZE) or itself (the version), as the
  # unit's own build has it.
  string(REPLACE "/" "_" name ${folder})
  foreach(property IN ITEMS INTERFACE_LINK_LIBRARIES INTERFACE_COMPILE_DEFINITIONS
                            COMPILE_DEFINITIONS)
    get_target_property(values quelmaro_${name} ${property})
    if(values)
      list(FILTER values EXCLUDE REGEX "^quelmaro_")
      if(property STREQUAL "INTERFACE_LINK_LIBRARIES")
        list(APPEND library_links ${values})
      else()
        list(APPEND library_definitions ${values})
      endif()
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES library_links)
list(REMOVE_DUPLICATES library_definitions)

add_library(quelmaro_library_objects OBJECT ${library_sources})
get_target_property(options quelmaro_library_objects COMPILE_OPTIONS)
if(options)
  list(REMOVE_ITEM options -fPIE)
  set_target_properties(quelmaro_library_objects PROPERTIES COMPILE_OPTIONS "${options}")
endif()
target_compile_options(quelmaro_library_objects PRIVATE ${QUELMARO_WARNINGS} -fPIC)
set_target_properties(quelmaro_library_objects PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(quelmaro_library_objects PRIVATE ${PROJECT_SOURCE_DIR}/src
                           ${PROJECT_SOURCE_DIR}/include)
target_compile_definitions(quelmaro_library_objects PRIVATE ${library_definitions})
target_link_libraries(quelmaro_library_objects PRIVATE ${library_links})

foreach(kind IN ITEMS shared static)
  string(TOUPPER ${kind} type)
  add_library(quelmaro_${kind} ${type} $<TARGET_OBJECTS:quelmaro_library_objects>)
  target_include_directories(quelmaro_${kind} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(quelmaro_${kind} PUBLIC cxx_std_20)
  target_link_libraries(quelmaro_${kind} PRIVATE Threads::Threads)
  set_target_properties(quelmaro_${kind} PROPERTIES OUTPUT_NAME quelmaro
                        ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
                        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
endforeach()
set_target_properties(quelmaro_shared PROPERTIES EXPORT_NAME quelmaro
                      VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
set_target_properties(quelmaro_static PROPERTIES EXPORT_NAME quelmaro_static)
# The static library's users link the threads themselves.
target_link_libraries(quelmaro_static INTERFACE $<INSTALL_INTERFACE:Threads::Threads>)

install(TARGETS quelmaro_shared quelmaro_static EXPORT quelmaroTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/quelmaro
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/quelmaro)
install(EXPORT quelmaroTargets NAMESPACE quelmaro:: DESTINATION ${package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/quelmaroConfig.cmake.in
  ${PROJECT_BINARY_DIR}/quelmaroConfig.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quelmaroConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quelmaroConfig.cmake
        ${PROJECT_BINARY_DIR}/quelmaroConfigVersion.cmake DESTINATION ${package_dir})
file(RELATIVE_PATH QUELMARO_PC_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
configure_file(${PROJECT_SOURCE_DIR}/cmake/quelmaro.pc.in ${PROJECT_BINARY_DIR}/quelmaro.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quelmaro.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

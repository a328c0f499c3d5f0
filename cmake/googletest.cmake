# GoogleTest for a cross build: the target system's own package when the
# toolchain has one, otherwise Debian's sources built with the toolchain.
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  set(DORRIVANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${DORRIVANE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Our warning flags are not GoogleTest's.
  foreach(target gtest gtest_main gmock gmock_main)
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS -w)
  endforeach()
endif()

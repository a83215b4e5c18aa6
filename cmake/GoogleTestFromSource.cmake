# GoogleTest and GoogleMock built from source for a cross build, offering the same targets as
# the installed package (GTest::gtest, GTest::gtest_main, GTest::gmock, GTest::gmock_main).
# For Windows, GTest::gtest_main is our own main function (tests/support/WindowsTestMain.cpp),
# which starts GoogleTest's helper thread before the first test: a test program that ends while
# that thread is still starting is taken down under wine.

set(TAPE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${TAPE_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${TAPE_GOOGLETEST_SOURCE} "
                      "(the googletest package ships them)")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${TAPE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# GoogleTest's main function gives way to our own for Windows (see above).
if(WIN32)
  set_property(TARGET gtest_main PROPERTY SOURCES ${PROJECT_SOURCE_DIR}/tests/support/WindowsTestMain.cpp)
  target_include_directories(gtest_main PRIVATE ${PROJECT_SOURCE_DIR})
endif()

foreach(library gtest gtest_main gmock gmock_main)
  # Third-party code: our own warning flags are not meant for it.
  if(NOT (WIN32 AND library STREQUAL "gtest_main"))
    target_compile_options(${library} PRIVATE -w)
  endif()
  if(NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()

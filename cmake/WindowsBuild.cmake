# Settings of the Windows build (32-bit, i686-w64-mingw32): self-contained programs and plugin,
# and tests that run under wine when cross-building. (Each deliverable sets its Windows file
# name, REELLS.EXE, TAPCAT.EXE, KASSET.DLL, where it is built.)

enable_language(RC)

# Only system DLLs at run time: the compiler's own runtime and the C++ library go in statically.
add_link_options(-static -static-libgcc -static-libstdc++)

# Windows 2000 and later; the plugin's host runs on all of them.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501)

if(CMAKE_CROSSCOMPILING)
  find_program(TAPE_WINE wine)
  if(TAPE_WINE)
    set(TAPE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
                   @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                   GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    # add_test and gtest_discover_tests run every Windows test program through this wrapper.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
    # List the test cases when ctest starts rather than at build time, so building needs no wine.
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  else()
    message(STATUS "wine not found: the Windows tests are built but cannot be run here")
  endif()
endif()

# What `cmake --install` puts in place: the console programs in bin, their manual pages in
# share/man/man1 (not on Windows), the README, the request-file document and the example
# catalogue in the package's folder of share/doc; on Windows also the plugin's folder
# (kasset/CMakeLists.txt). The Debian package (cmake/Packaging.cmake) holds the same files.

# Installs a console program and, except on Windows, its manual page: `page` is a source of
# the page with @PROJECT_VERSION@ where the version goes.
function(tape_install_program target page)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  tape_install_page(${page})
endfunction()

# Installs one more manual page (a page of its own for a command of a program), except on
# Windows.
function(tape_install_page page)
  if(NOT WIN32)
    get_filename_component(name ${page} NAME_WLE)
    configure_file(${page} ${CMAKE_BINARY_DIR}/man/${name} @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/man/${name} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endfunction()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/request-file.md
        DESTINATION ${TAPE_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/examples/TAPE07.AVT ${PROJECT_SOURCE_DIR}/examples/TAPE07.INI
              ${PROJECT_SOURCE_DIR}/examples/TAPE07.TIT ${PROJECT_SOURCE_DIR}/examples/TAPE08.TDR
        DESTINATION ${TAPE_DOC_DIR}/examples)

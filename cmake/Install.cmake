# What `cmake --install` puts in place: the console programs in bin, their manual pages in
# share/man/man1 (not on Windows), the README, the documents, the example catalogues, and for
# the Debian package its copyright file and changelog in the package's folder of share/doc;
# on Windows also the plugin's folder (kasset/CMakeLists.txt). The Debian package
# (cmake/Packaging.cmake) holds the same files.
#
# A build may make only some programs (`--target reells tapcat`): the install puts in place
# the programs that were built, with their pages, and passes over the others.

# Installs a console program and, except on Windows, its manual page: `page` is a source of
# the page with @PROJECT_VERSION@ where the version goes.
function(tape_install_program target page)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} OPTIONAL)
  tape_install_page(${target} ${page})
endfunction()

# Installs one more manual page of the program `target` (a page of its own for a command of
# a program) when the program was built, except on Windows.
function(tape_install_page target page)
  if(NOT WIN32)
    get_filename_component(name ${page} NAME_WLE)
    configure_file(${page} ${CMAKE_BINARY_DIR}/man/${name} @ONLY)
    install(CODE "
      if(EXISTS \"$<TARGET_FILE:${target}>\")
        file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\" TYPE FILE
             FILES \"${CMAKE_BINARY_DIR}/man/${name}\")
      endif()")
  endif()
endfunction()

file(GLOB tape_documents ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${tape_documents} DESTINATION ${TAPE_DOC_DIR})
if(NOT WIN32)
  # The package's changelog is compressed when the package is made (cmake/CompressManPages.cmake).
  configure_file(${PROJECT_SOURCE_DIR}/cmake/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/package/copyright ${CMAKE_BINARY_DIR}/package/changelog
          DESTINATION ${TAPE_DOC_DIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/examples/TAPE07.AVT ${PROJECT_SOURCE_DIR}/examples/TAPE07.INI
              ${PROJECT_SOURCE_DIR}/examples/TAPE07.TIT ${PROJECT_SOURCE_DIR}/examples/TAPE08.TDR
        DESTINATION ${TAPE_DOC_DIR}/examples)

# Run by CPack on its staging folder before it makes the package: compresses every manual
# page and the changelog with gzip -9n (no name or time stamp inside, so the package's bytes
# depend only on the text), as Debian keeps them.
find_program(TAPE_GZIP gzip REQUIRED)
file(GLOB_RECURSE pages LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/usr/share/man/*.[1-9]"
     "${CPACK_TEMPORARY_DIRECTORY}/usr/share/doc/*/changelog")
foreach(page ${pages})
  execute_process(COMMAND ${TAPE_GZIP} -9nf ${page} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on ${page}")
  endif()
endforeach()

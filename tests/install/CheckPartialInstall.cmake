# The quick start's build of some programs only, installed: a build of its own of the source
# tree that makes only `reells` (no tests, no benchmarks), then `cmake --install` of it into a
# fresh DESTDIR. The install puts reells and its page in place and passes over the programs
# that were not built, with their pages, without failing.
#   cmake -DSOURCE_FOLDER=... -DWORK_FOLDER=... -DBUILD_TYPE=... -P CheckPartialInstall.cmake
cmake_minimum_required(VERSION 3.20)
set(build ${WORK_FOLDER}/programs-only)
set(destdir ${WORK_FOLDER}/programs-only-destdir)
file(REMOVE_RECURSE ${destdir})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(failed)
    message(FATAL_ERROR "${what} failed:\n${log}")
  endif()
endfunction()
run("configure" ${CMAKE_COMMAND} -S ${SOURCE_FOLDER} -B ${build} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DTAPE_BUILD_TESTS=OFF -DTAPE_BUILD_BENCH=OFF)
run("build of reells" ${CMAKE_COMMAND} --build ${build} --target reells)
set(ENV{DESTDIR} ${destdir})
run("cmake --install" ${CMAKE_COMMAND} --install ${build} --prefix /usr)
unset(ENV{DESTDIR})

set(problems "")
foreach(file bin/reells share/man/man1/reells.1)
  if(NOT EXISTS ${destdir}/usr/${file})
    string(APPEND problems "missing: ${file}\n")
  endif()
endforeach()
foreach(file bin/tapcat bin/tapeshelf share/man/man1/tapcat.1 share/man/man1/tapeshelf.1
             share/man/man1/tapeshelf-serve.1)
  if(EXISTS ${destdir}/usr/${file})
    string(APPEND problems "installed though not built: ${file}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()

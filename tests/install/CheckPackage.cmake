# Builds the Debian package of this build with CPack into a folder of its own and checks it:
# its name, version, dependencies and description, its content (dpkg-deb -c), that lintian
# finds no error and no warning in it, and that the programs and manual pages taken out of it
# work. Skipped where dpkg-deb is not installed; lintian is part of the setup, and a machine
# without it fails the check.
#   cmake -DBUILD_FOLDER=... -DWORK_FOLDER=... -DVERSION=... -DPROGRAMS=reells,tapcat
#         -DDOC_DIR=share/doc/... -DCPACK=... -P CheckPackage.cmake
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" EXPECTED_FILES "${EXPECTED_FILES}")
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message(STATUS "dpkg-deb not found: no package check")
  return()
endif()

set(out ${WORK_FOLDER}/package)
file(REMOVE_RECURSE ${out})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_FOLDER}/CPackConfig.cmake -B ${out}
                WORKING_DIRECTORY ${BUILD_FOLDER}
                RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(failed)
  message(FATAL_ERROR "cpack -G DEB failed:\n${log}")
endif()
file(GLOB packages ${out}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${packages}\n${log}")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE)
set(package ${packages})
set(problems "")
get_filename_component(name ${package} NAME)
if(NOT name STREQUAL "arvid-tape-tools_${VERSION}_${architecture}.deb")
  string(APPEND problems "package file name: ${name}\n")
endif()

function(field name expected_regex)
  execute_process(COMMAND ${DPKG_DEB} -f ${package} ${name} OUTPUT_VARIABLE value RESULT_VARIABLE failed)
  if(failed OR NOT value MATCHES "${expected_regex}")
    set(problems "${problems}field ${name}: '${value}' does not match '${expected_regex}'\n" PARENT_SCOPE)
  endif()
endfunction()
field(Package "^arvid-tape-tools\n$")
field(Version "^${VERSION}\n$")
field(Architecture "^${architecture}\n$")
field(Section "^utils\n$")
# The programs link the C and C++ libraries; the tools need nothing else at run time.
field(Depends "(^|, )libc6 \\(>= [0-9.]+\\)")
field(Depends "(^|, )libstdc\\+\\+6 \\(>= [0-9.]+\\)")
if(HAVE_FUSE)
  # tapeshelf mount links libfuse3 and mounts as a user through fusermount3.
  field(Depends "(^|, )libfuse3-3 \\(>= [0-9.]+\\)")
  field(Recommends "^man-db, fuse3\n$")
else()
  field(Recommends "^man-db\n$")
endif()
field(Description "^console tools for the catalogues of Arvid tapes\n .*reells.*tapcat.*tapeshelf")
field(Maintainer "^[^<]+ <[^>@]+@[^>]+>\n$")

execute_process(COMMAND ${DPKG_DEB} -c ${package} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  string(APPEND problems "dpkg-deb -c failed\n")
endif()
set(expected_entries
  "-rwxr-xr-x root/root .* \\./usr/bin/reells\n"
  "-rwxr-xr-x root/root .* \\./usr/bin/tapcat\n"
  "-rw-r--r-- root/root .* \\./usr/share/man/man1/reells\\.1\\.gz\n"
  "-rw-r--r-- root/root .* \\./usr/share/man/man1/tapcat\\.1\\.gz\n"
  "-rw-r--r-- root/root .* \\./usr/${DOC_DIR}/README\\.md\n"
  "-rw-r--r-- root/root .* \\./usr/${DOC_DIR}/request-file\\.md\n"
  "-rw-r--r-- root/root .* \\./usr/${DOC_DIR}/examples/TAPE07\\.AVT\n"
  "-rw-r--r-- root/root .* \\./usr/${DOC_DIR}/copyright\n"
  "-rw-r--r-- root/root .* \\./usr/${DOC_DIR}/changelog\\.gz\n")
foreach(program ${PROGRAMS})
  list(APPEND expected_entries
    "-rwxr-xr-x root/root .* \\./usr/bin/${program}\n"
    "-rw-r--r-- root/root .* \\./usr/share/man/man1/${program}\\.1\\.gz\n")
endforeach()
foreach(entry ${expected_entries})
  if(NOT listing MATCHES "${entry}")
    string(APPEND problems "no entry matching '${entry}' in the package:\n${listing}\n")
  endif()
endforeach()
if(listing MATCHES "\\./usr/(include|lib|local)/")
  string(APPEND problems "the package holds files beside the tools:\n${listing}\n")
endif()

# lintian, Debian's check of packages: no error, no warning (notes and pedantic remarks may be).
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  string(APPEND problems "lintian is not installed (scripts/setup.sh native installs it)\n")
else()
  execute_process(COMMAND ${LINTIAN} --fail-on error,warning --tag-display-limit 0 ${package}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE report ERROR_VARIABLE report)
  string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" findings "${report}")
  if(failed OR findings)
    string(APPEND problems "lintian finds errors or warnings (exit ${failed}):\n${report}\n")
  endif()
endif()

# What dpkg -i would put in place works: the programs run, the manual pages decompress to pages.
set(unpacked ${out}/unpacked)
execute_process(COMMAND ${DPKG_DEB} -x ${package} ${unpacked} RESULT_VARIABLE failed)
if(failed)
  string(APPEND problems "dpkg-deb -x failed\n")
endif()
execute_process(COMMAND ${unpacked}/usr/bin/reells TAPE07.AVT /I WORKING_DIRECTORY ${unpacked}/usr/${DOC_DIR}/examples
                RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT code EQUAL 0 OR NOT output MATCHES "AVT file info")
  string(APPEND problems "reells from the package: exit ${code}\n${output}\n")
endif()
foreach(program ${PROGRAMS})
  execute_process(COMMAND gzip -dc ${unpacked}/usr/share/man/man1/${program}.1.gz
                  OUTPUT_VARIABLE page RESULT_VARIABLE failed)
  string(TOUPPER ${program} upper)
  if(failed OR NOT page MATCHES "^\\.TH ${upper} 1 ")
    string(APPEND problems "${program}.1.gz in the package is no manual page\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "${name}: fields and content as expected")

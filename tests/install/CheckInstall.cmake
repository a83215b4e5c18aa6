# Installs the build into a fresh DESTDIR and checks what arrives: every expected file, nothing
# outside the programs', manual pages', documents' and plugin's folders, manual pages of this
# version that format without warnings, and installed programs that run from where they are.
#   cmake -DBUILD_FOLDER=... -DWORK_FOLDER=... -DVERSION=... -DEXPECTED_FILES=a,b
#         -DPROGRAMS=reells,tapcat -DDOC_DIR=share/doc/... -P CheckInstall.cmake
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" EXPECTED_FILES "${EXPECTED_FILES}")
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
set(prefix /usr)
set(destdir ${WORK_FOLDER}/destdir)
set(root ${destdir}${prefix})
file(REMOVE_RECURSE ${destdir})

set(ENV{DESTDIR} ${destdir})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_FOLDER} --prefix ${prefix}
                RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
unset(ENV{DESTDIR})
if(failed)
  message(FATAL_ERROR "cmake --install failed:\n${log}")
endif()

set(problems "")
foreach(file ${EXPECTED_FILES})
  if(NOT EXISTS ${root}/${file} OR IS_DIRECTORY ${root}/${file})
    string(APPEND problems "missing: ${file}\n")
  endif()
endforeach()

# Nothing lands beside the project's own folders (no test framework, no libraries, no headers).
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
file(GLOB_RECURSE stray LIST_DIRECTORIES false RELATIVE ${destdir} ${destdir}/*)
foreach(file ${stray})
  if(NOT "/${file}" MATCHES "^${prefix}/")
    string(APPEND problems "installed outside the prefix: ${file}\n")
  endif()
endforeach()
foreach(file ${installed})
  if(NOT file MATCHES "^(bin|share/man/man1|${DOC_DIR}|Plugins/KASSET)/")
    string(APPEND problems "installed outside the project's folders: ${file}\n")
  endif()
endforeach()

# Manual pages: this version in the title line, no formatter warnings, neither read through
# preconv as man does nor as plain groff input (ASCII with named characters only).
find_program(GROFF groff)
foreach(program ${PROGRAMS})
  set(page ${root}/share/man/man1/${program}.1)
  if(NOT EXISTS ${page})
    continue()
  endif()
  file(STRINGS ${page} title LIMIT_COUNT 1)
  string(TOUPPER ${program} upper)
  if(NOT title MATCHES "^\\.TH ${upper} 1 .*${VERSION}")
    string(APPEND problems "${program}.1: title line without version ${VERSION}: ${title}\n")
  endif()
endforeach()
file(GLOB pages ${root}/share/man/man1/*.1)
foreach(page ${pages})
  if(NOT GROFF)
    break()
  endif()
  get_filename_component(name ${page} NAME)
  foreach(preconv -k "")
    execute_process(COMMAND ${GROFF} ${preconv} -man -ww -z -Tutf8 ${page}
                    RESULT_VARIABLE failed OUTPUT_VARIABLE warnings ERROR_VARIABLE warnings)
    if(failed OR NOT warnings STREQUAL "")
      string(APPEND problems "${name} does not format cleanly (groff ${preconv} -ww):\n${warnings}\n")
    endif()
  endforeach()
endforeach()

# The configuration file section of TAPCAT's page describes every key with its default (AREA,
# the one repeated key, has none).
set(tapcat_page ${root}/share/man/man1/tapcat.1)
if("tapcat" IN_LIST PROGRAMS AND EXISTS ${tapcat_page})
  file(READ ${tapcat_page} text)
  foreach(key FILENAME OUTFILE TITLE NEWFILE SHOWDOTS INCLUDEDIRS PRESERVECASE STATISTICS SPLITDESC
              NEWDAYS MAXNAMELEN COMMENT AREA)
    string(FIND "${text}" "\n.BI ${key} " start)
    if(start EQUAL -1)
      string(APPEND problems "tapcat.1 describes no key ${key}\n")
      continue()
    endif()
    math(EXPR start "${start} + 1")
    string(SUBSTRING "${text}" ${start} -1 item)
    string(REGEX REPLACE "\n\\.(TP|PP|SS|SH).*" "" item "${item}")
    if(NOT key STREQUAL "AREA" AND NOT item MATCHES "Default:")
      string(APPEND problems "tapcat.1 gives no default for ${key}\n")
    endif()
  endforeach()
endif()

# The installed programs run from their installed place on the installed example files.
if("reells" IN_LIST PROGRAMS)
  execute_process(COMMAND ${root}/bin/reells TAPE07.AVT /I WORKING_DIRECTORY ${root}/${DOC_DIR}/examples
                  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT code EQUAL 0 OR NOT output MATCHES "AVT file info")
    string(APPEND problems "installed reells on the example catalogue: exit ${code}\n${output}\n")
  endif()
endif()
if("tapeshelf" IN_LIST PROGRAMS)
  execute_process(COMMAND ${root}/bin/tapeshelf stats --csv .
                  WORKING_DIRECTORY ${root}/${DOC_DIR}/examples
                  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT code EQUAL 0 OR NOT output MATCHES "TAPE07" OR NOT output MATCHES "TAPE08")
    string(APPEND problems "installed tapeshelf on the example catalogues: exit ${code}\n${output}\n")
  endif()
endif()
if("tapcat" IN_LIST PROGRAMS)
  set(work ${WORK_FOLDER}/tapcat-example)
  file(REMOVE_RECURSE ${work})
  file(COPY ${root}/${DOC_DIR}/examples/ DESTINATION ${work})
  execute_process(COMMAND ${root}/bin/tapcat TAPE07 WORKING_DIRECTORY ${work}
                  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT code EQUAL 0 OR NOT EXISTS ${work}/TAPE07.Txt)
    string(APPEND problems "installed tapcat on the example configuration: exit ${code}\n${output}\n")
  endif()
endif()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
list(LENGTH installed count)
message(STATUS "${count} files installed, all as expected")

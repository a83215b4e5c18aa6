# The plugin library offers its host nothing but the entry points of its export list
# (kasset/frame/Exports.def), under their plain names.
#  - Windows: the entry points are __stdcall; the export table carries them without the "@n"
#    decoration, and a list that names them plainly is matched to the decorated symbols.
#  - Elsewhere: a version script made from the same list keeps every other symbol local, the
#    inline and template code of the C++ library included (its headers ask for default
#    visibility, which -fvisibility=hidden alone does not override).

function(tape_plugin_exports target export_list)
  if(NOT EXISTS ${export_list})
    message(FATAL_ERROR "export list ${export_list} not found")
  endif()
  if(WIN32)
    target_link_options(${target} PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup)
    return()
  endif()

  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${export_list})
  file(STRINGS ${export_list} lines)
  set(names "")
  set(in_exports FALSE)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ";.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line MATCHES "^(EXPORTS|LIBRARY|NAME|IMPORTS|SECTIONS|HEAPSIZE|STACKSIZE|VERSION|DESCRIPTION)([ \t]+(.*))?$")
      set(in_exports FALSE)
      if(CMAKE_MATCH_1 STREQUAL "EXPORTS")
        set(in_exports TRUE)
      endif()
      set(line "${CMAKE_MATCH_3}")
      if(NOT in_exports)
        continue()
      endif()
    endif()
    if(in_exports AND line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)")
      string(APPEND names "    ${CMAKE_MATCH_1};\n")
    endif()
  endforeach()
  if(names STREQUAL "")
    message(FATAL_ERROR "${export_list} lists no entry point")
  endif()

  set(script ${CMAKE_BINARY_DIR}/${target}.exports.map)
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n${names}  local:\n    *;\n};\n")
  target_link_options(${target} PRIVATE -Wl,--version-script=${script})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

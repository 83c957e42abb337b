# Refuses an include of a layer above: every include of the given files that reaches a folder of
# the tree (app/, host/, engine/) must lie in one of the allowed folders.
#
#   cmake -DLAYER=<name> -DALLOWED=<prefix>|<prefix>... -DFILES=<file>|<file>...
#         -DROOT=<the tree's root, the one include folder of ours> -P check_layers.cmake
#
# Both include forms are judged, by the file they name, not by their spelling: a quoted include
# is looked up beside the including file first and then under ROOT, as the compiler does, an
# angled one under ROOT, and "." and ".." steps are resolved before the path is judged. Includes
# that resolve outside the tree's folders (system headers, generated files, moc output) are left
# alone.

if(NOT ROOT)
  message(FATAL_ERROR "check_layers.cmake needs ROOT, the folder the tree's includes start from")
endif()
cmake_path(SET root NORMALIZE "${ROOT}/")
string(REPLACE "|" ";" allowed "${ALLOWED}")
string(REPLACE "|" ";" files "${FILES}")

# Sets <out> to the path, relative to the root, of the file an include names.
function(resolve_include out file form header)
  cmake_path(GET file PARENT_PATH dir)
  cmake_path(SET beside NORMALIZE "${dir}/${header}")
  cmake_path(SET under_root NORMALIZE "${root}${header}")
  if(form STREQUAL "\"" AND EXISTS "${beside}")
    set(target "${beside}")
  elseif(EXISTS "${under_root}")
    set(target "${under_root}")
  elseif(form STREQUAL "\"" AND header MATCHES "^\\.")
    set(target "${beside}")
  else()
    set(target "${under_root}")
  endif()
  cmake_path(RELATIVE_PATH target BASE_DIRECTORY "${root}" OUTPUT_VARIABLE relative)
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]*)[\">]")
      continue()
    endif()
    set(form "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    resolve_include(resolved "${file}" "${form}" "${header}")
    if(NOT resolved MATCHES "^(app|host|engine)/")
      continue()
    endif()
    set(ok FALSE)
    foreach(prefix IN LISTS allowed)
      string(FIND "${resolved}" "${prefix}" at)
      if(at EQUAL 0)
        set(ok TRUE)
        break()
      endif()
    endforeach()
    if(NOT ok)
      cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${root}" OUTPUT_VARIABLE shown)
      set(named "${header}")
      if(NOT header STREQUAL resolved)
        set(named "${header} (${resolved})")
      endif()
      string(APPEND faults "\n  ${shown} includes ${named}, outside the layer's reach")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "The ${LAYER} layer may include only ${ALLOWED}:${faults}")
endif()

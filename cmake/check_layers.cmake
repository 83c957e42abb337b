# Refuses an include of a layer above: every quoted include of the given files that names a
# path of the tree (app/, host/, engine/) must lie in one of the allowed folders.
#
#   cmake -DLAYER=<name> -DALLOWED=<prefix>|<prefix>... -DFILES=<file>|<file>...
#         [-DROOT=<folder the paths are shown against>] -P check_layers.cmake
#
# Quoted includes without a folder (generated files, moc output) are left alone.

string(REPLACE "|" ";" allowed "${ALLOWED}")
string(REPLACE "|" ";" files "${FILES}")
set(faults "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    if(NOT header MATCHES "^(app|host|engine)/")
      continue()
    endif()
    set(ok FALSE)
    foreach(prefix IN LISTS allowed)
      string(FIND "${header}" "${prefix}" at)
      if(at EQUAL 0)
        set(ok TRUE)
        break()
      endif()
    endforeach()
    if(NOT ok)
      set(shown "${file}")
      if(ROOT)
        file(RELATIVE_PATH shown "${ROOT}" "${file}")
      endif()
      string(APPEND faults "\n  ${shown} includes ${header}, outside the layer's reach")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "The ${LAYER} layer may include only ${ALLOWED}:${faults}")
endif()

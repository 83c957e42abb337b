# The application's layers: one static library per folder, linking only the layers below it,
# with an include check that runs before the folder is compiled.

set(ORVANTA_CHECK_LAYERS_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake")

# orvanta_layer_check(<target> LAYER <name> ALLOWED <folder/>... FILES <file>...)
# Checks, before <target> is compiled, that the files include nothing of the tree outside the
# allowed folders (paths from the tree's root, ending in "/").
function(orvanta_layer_check target)
  cmake_parse_arguments(C "" "LAYER" "ALLOWED;FILES" ${ARGN})
  list(JOIN C_ALLOWED "|" allowed_arg)
  list(JOIN C_FILES "|" files_arg)
  string(MAKE_C_IDENTIFIER "${C_LAYER}" stamp_name)
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.${stamp_name}.layer-check")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} "-DLAYER=${C_LAYER}" "-DALLOWED=${allowed_arg}"
            "-DFILES=${files_arg}" "-DROOT=${PROJECT_SOURCE_DIR}"
            -P "${ORVANTA_CHECK_LAYERS_SCRIPT}"
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${C_FILES} "${ORVANTA_CHECK_LAYERS_SCRIPT}"
    COMMENT "Checking the includes of the ${C_LAYER} layer"
    VERBATIM)
  add_custom_target(${target}_${stamp_name}_layer_check DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_${stamp_name}_layer_check)
endfunction()

# orvanta_app_layer(<target> FOLDER <folder under app/> [BELOW <folder>...]
#                   [OUTSIDE <top folder>...] LIBS <lib>...)
# Builds every .cpp below the folder except the per-operating-system files (*_win32.cpp,
# *_posix.cpp, built by orvanta_app_os), and checks every source and header there. BELOW names
# the application's lower layers; OUTSIDE the tree's other folders the layer may use (engine,
# for the layers that speak over method channels; never host).
function(orvanta_app_layer target)
  cmake_parse_arguments(L "" "FOLDER" "BELOW;OUTSIDE;LIBS" ${ARGN})
  set(root "${CMAKE_CURRENT_SOURCE_DIR}/${L_FOLDER}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${root}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "_(win32|posix)\\.cpp$")
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS "${root}/*.cpp" "${root}/*.h")

  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${L_LIBS})
  orvanta_target_defaults(${target})

  # The folders this layer may include: its own and the ones below it.
  set(allowed "app/${L_FOLDER}/")
  foreach(below IN LISTS L_BELOW)
    list(APPEND allowed "app/${below}/")
  endforeach()
  foreach(outside IN LISTS L_OUTSIDE)
    list(APPEND allowed "${outside}/")
  endforeach()
  orvanta_layer_check(${target} LAYER ${L_FOLDER} ALLOWED ${allowed} FILES ${checked})
endfunction()

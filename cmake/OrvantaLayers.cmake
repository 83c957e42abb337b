# The tree's layers and the check that holds them, on what the compiler opened and what the
# linker links rather than on how an include line is spelled.
#
# Every file under app/, host/, messaging/ and tests/ belongs to the layer whose folder holds it
# (the longest folder of the table below that does). Every target belongs to the layer of the
# folder whose CMakeLists.txt defines it, or to the one it declares with orvanta_target_layer()
# (a layer at or under that folder).
#
#  - Includes: each object of a target is compiled through cmake/judge_includes.py, which reads
#    the dependency record the compiler writes (-MD), resolves every path (symbolic links too)
#    and fails that compile when a file of the tree it opened lies in a layer that the target's
#    layer, or the layer of the compiled source, may not use. Files of the build folder and
#    outside the tree (system, Qt, generated sources) are passed over; what they include is in
#    the same record.
#  - Links: at the end of the configuration every target's link list (LINK_LIBRARIES, the
#    INTERFACE_LINK_LIBRARIES it reaches, $<TARGET_OBJECTS:> sources, archive paths and -l
#    names of the tree's libraries) is followed through every target it reaches; a target of a
#    layer its own may not use fails the configuration.
#  - Symbols: once the tree's static libraries are built, cmake/judge_symbols.py reads them with
#    nm and fails the build when one uses a symbol that only static libraries of layers it may
#    not use define (a function declared by hand, which opens no header).

set(ORVANTA_JUDGE_INCLUDES "${CMAKE_CURRENT_LIST_DIR}/judge_includes.py")
set(ORVANTA_JUDGE_SYMBOLS "${CMAKE_CURRENT_LIST_DIR}/judge_symbols.py")
# Debian's interpreter first: a wrapper earlier in PATH may take long to start, on every compile.
find_program(ORVANTA_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(ORVANTA_PYTHON NAMES python3 REQUIRED)

# orvanta_define_layer(<name> FOLDER <folder> [USES <layer>...])
# A layer may use itself, the layers it names and, through them, theirs. "*" uses every layer.
function(orvanta_define_layer name)
  cmake_parse_arguments(D "" "FOLDER" "USES" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ORVANTA_LAYERS "${name}")
  set_property(GLOBAL PROPERTY "ORVANTA_LAYER_FOLDER:${name}" "${D_FOLDER}/")
  set_property(GLOBAL PROPERTY "ORVANTA_LAYER_USES:${name}" "${D_USES}")
endfunction()

# The table, from the bottom up.
orvanta_define_layer(messaging FOLDER messaging)
# The one model of the Xray client document, below both sides.
orvanta_define_layer(messaging/xray_client FOLDER messaging/xray_client USES messaging)
orvanta_define_layer(host/platform FOLDER host/platform)
orvanta_define_layer(host FOLDER host USES host/platform messaging messaging/xray_client)
orvanta_define_layer(app/core FOLDER app/core)
orvanta_define_layer(app/data/models FOLDER app/data/models USES app/core)
orvanta_define_layer(app/data/storage FOLDER app/data/storage USES app/data/models)
orvanta_define_layer(app/data/network FOLDER app/data/network USES app/data/storage)
orvanta_define_layer(app/logic FOLDER app/logic USES app/data/network messaging messaging/xray_client)
orvanta_define_layer(app/view FOLDER app/view USES app/logic)
# The rest of app/: the library's entry (app/main.cpp) and any folder no layer above names.
orvanta_define_layer(app FOLDER app USES app/view)
orvanta_define_layer(tests FOLDER tests USES *)

# orvanta_target_layer(<target> <layer>)
# Puts a target in a layer other than its folder's (one at or under that folder).
function(orvanta_target_layer target layer)
  set_property(TARGET ${target} PROPERTY ORVANTA_LAYER "${layer}")
endfunction()

# orvanta_app_layer(<target> FOLDER <folder under app/> LIBS <lib>...)
# Builds every .cpp below the folder except the per-operating-system files (*_win32.cpp,
# *_posix.cpp, built by their own targets) as the layer app/<folder>.
function(orvanta_app_layer target)
  cmake_parse_arguments(L "" "FOLDER" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${L_FOLDER}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "_(win32|posix)\\.cpp$")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${L_LIBS})
  orvanta_target_defaults(${target})
  orvanta_target_layer(${target} app/${L_FOLDER})
  orvanta_unity(${target})
endfunction()

# Sets <out> to the layer whose folder holds <path> (relative to the tree's root), or "".
function(_orvanta_layer_of out path)
  get_property(layers GLOBAL PROPERTY ORVANTA_LAYERS)
  set(best "")
  set(best_length -1)
  foreach(layer IN LISTS layers)
    get_property(folder GLOBAL PROPERTY "ORVANTA_LAYER_FOLDER:${layer}")
    string(LENGTH "${folder}" length)
    string(FIND "${path}/" "${folder}" at)
    if(at EQUAL 0 AND length GREATER best_length)
      set(best "${layer}")
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Sets <out> to the layers <layer> may use: itself and, transitively, those it names.
function(_orvanta_reach out layer)
  set(reach "${layer}")
  set(todo "${layer}")
  while(todo)
    list(POP_FRONT todo current)
    get_property(uses GLOBAL PROPERTY "ORVANTA_LAYER_USES:${current}")
    foreach(used IN LISTS uses)
      if(used STREQUAL "*")
        get_property(used GLOBAL PROPERTY ORVANTA_LAYERS)
        list(APPEND used "*")
      endif()
      foreach(one IN LISTS used)
        if(NOT one IN_LIST reach)
          list(APPEND reach "${one}")
          list(APPEND todo "${one}")
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} "${reach}" PARENT_SCOPE)
endfunction()

# Sets <out> to every target defined in <dir> and the folders below it.
function(_orvanta_targets_below out dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _orvanta_targets_below(more "${sub}")
    list(APPEND targets ${more})
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# Sets <out> to the layer of <target>: the one it declares or its folder's; "" for a target of
# no layer (defined outside the tree's layered folders).
function(_orvanta_target_layer out target)
  get_target_property(dir ${target} SOURCE_DIR)
  cmake_path(RELATIVE_PATH dir BASE_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE relative)
  set(folder_layer "")
  if(NOT relative MATCHES "^\\.\\.")
    _orvanta_layer_of(folder_layer "${relative}")
  endif()
  get_target_property(declared ${target} ORVANTA_LAYER)
  if(NOT declared)
    set(${out} "${folder_layer}" PARENT_SCOPE)
    return()
  endif()
  get_property(layers GLOBAL PROPERTY ORVANTA_LAYERS)
  get_property(declared_folder GLOBAL PROPERTY "ORVANTA_LAYER_FOLDER:${declared}")
  string(FIND "${declared_folder}" "${relative}/" at)
  if(NOT declared IN_LIST layers OR NOT at EQUAL 0)
    message(FATAL_ERROR "Layer check: ${target}, defined in ${relative}/, declares the layer "
                        "\"${declared}\", which is not a layer at or under that folder")
  endif()
  set(${out} "${declared}" PARENT_SCOPE)
endfunction()

# Sets <out> to the targets a link item names: an archive path, -l name or -l: file name of the
# tree's library, or the target names among its words (generator expressions included, whatever
# their condition).
function(_orvanta_linked_targets out item)
  set(found "")
  if(item MATCHES "^::@")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(REGEX MATCHALL "[^$<>,; ]*[/\\][^$<>,; ]*|-l:?[A-Za-z0-9_.+-]+" paths "${item}")
  foreach(path IN LISTS paths)
    string(REPLACE "${path}" " " item "${item}")
    # A path or an exact file name (-l:liborvanta_x.a) names the library by its file.
    if(path MATCHES "(^-l:|[/\\])(lib)?([A-Za-z0-9_.+-]+)\\.(a|so|dll\\.a|lib|dll)$")
      set(name "${CMAKE_MATCH_3}")
    elseif(path MATCHES "^-l(.+)$")
      set(name "${CMAKE_MATCH_1}")
    else()
      continue()
    endif()
    if(TARGET "${name}")
      list(APPEND found "${name}")
    endif()
  endforeach()
  string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" words "${item}")
  foreach(word IN LISTS words)
    if(TARGET "${word}")
      list(APPEND found "${word}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Sets <out> to the targets <target> links, and those its sources' $<TARGET_OBJECTS:> name.
function(_orvanta_direct_links out target first)
  get_target_property(type ${target} TYPE)
  set(items "")
  if(first AND NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    get_target_property(options ${target} LINK_OPTIONS)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "TARGET_OBJECTS")
    list(APPEND items ${direct} ${options} ${sources})
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  get_target_property(interface_options ${target} INTERFACE_LINK_OPTIONS)
  list(APPEND items ${interface} ${interface_options})
  set(linked "")
  foreach(item IN LISTS items)
    if(item MATCHES "-NOTFOUND$")
      continue()
    endif()
    _orvanta_linked_targets(targets "${item}")
    foreach(t IN LISTS targets)
      get_target_property(aliased ${t} ALIASED_TARGET)
      if(aliased)
        set(t "${aliased}")
      endif()
      list(APPEND linked "${t}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES linked)
  set(${out} "${linked}" PARENT_SCOPE)
endfunction()

# Appends to <faults_var> every target of the tree <target> reaches through its links whose
# layer its own may not use, with the path that reaches it.
function(_orvanta_judge_links faults_var target layer)
  _orvanta_reach(reach "${layer}")
  list(SORT reach)
  list(JOIN reach ", " reach_text)
  set(faults "${${faults_var}}")
  set(seen "${target}")
  _orvanta_direct_links(todo ${target} TRUE)
  set(paths "")
  foreach(t IN LISTS todo)
    set("_path_${t}" "${target} -> ${t}")
  endforeach()
  while(todo)
    list(POP_FRONT todo current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${current}")
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    _orvanta_target_layer(linked_layer ${current})
    if(linked_layer AND NOT linked_layer IN_LIST reach AND NOT "*" IN_LIST reach)
      string(APPEND faults "\n  ${target} (layer ${layer}) links ${current} (layer ${linked_layer})"
                           " through ${_path_${current}}; ${layer} may use only ${reach_text}")
    endif()
    _orvanta_direct_links(next ${current} FALSE)
    foreach(t IN LISTS next)
      if(NOT t IN_LIST seen AND NOT DEFINED "_path_${t}")
        set("_path_${t}" "${_path_${current}} -> ${t}")
        list(APPEND todo "${t}")
      endif()
    endforeach()
  endwhile()
  set(${faults_var} "${faults}" PARENT_SCOPE)
endfunction()

# Sets <out> to the sources of <target> (absolute paths) that lie in another layer than <layer>.
function(_orvanta_sources_of_other_layers out target layer)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(others "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE inside)
    if(NOT inside)
      continue()
    endif()
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
    _orvanta_layer_of(source_layer "${relative}")
    if(NOT source_layer STREQUAL layer)
      list(APPEND others "${path}")
    endif()
  endforeach()
  set(${out} "${others}" PARENT_SCOPE)
endfunction()

# orvanta_unity(<target>...)
# Compiles a library's sources in unity files of ORVANTA_UNITY_BATCH sources each (when
# ORVANTA_UNITY_BUILD is on): the Qt and standard headers they share are read once a batch
# rather than once a source, which makes the product's compile about four times quicker. The
# include judge reads each unity file's sources.
option(ORVANTA_UNITY_BUILD "Compile the tree's libraries in unity files" ON)
set(ORVANTA_UNITY_BATCH 16 CACHE STRING "Sources in one unity file")
function(orvanta_unity)
  if(ORVANTA_UNITY_BUILD)
    set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON
                                             UNITY_BUILD_BATCH_SIZE ${ORVANTA_UNITY_BATCH})
  endif()
endfunction()

# At the end of the configuration: the table for the compiles, each target's compiles put
# through the include judge, and every target's links judged.
function(_orvanta_hold_layers)
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" root)
  file(REAL_PATH "${PROJECT_BINARY_DIR}" binary)
  set(table "root\t${root}\nbinary\t${binary}\n")
  get_property(layers GLOBAL PROPERTY ORVANTA_LAYERS)
  foreach(layer IN LISTS layers)
    get_property(folder GLOBAL PROPERTY "ORVANTA_LAYER_FOLDER:${layer}")
    _orvanta_reach(reach "${layer}")
    list(JOIN reach " " reach_words)
    string(APPEND table "layer\t${layer}\t${folder}\t${reach_words}\n")
  endforeach()
  set(table_file "${PROJECT_BINARY_DIR}/orvanta_layers.tsv")
  file(CONFIGURE OUTPUT "${table_file}" CONTENT "${table}" @ONLY)
  # The table's digest is on every compile line, so a changed table judges every object again.
  string(SHA1 digest "${table}")

  _orvanta_targets_below(targets "${PROJECT_SOURCE_DIR}")
  set(faults "")
  set(libraries "")
  set(library_targets "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "GLOBAL_TARGET")
      continue()
    endif()
    _orvanta_target_layer(layer ${target})
    if(NOT layer)
      get_target_property(sources ${target} SOURCES)
      if(sources AND NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(dir ${target} SOURCE_DIR)
        string(FIND "${dir}/" "${PROJECT_SOURCE_DIR}/" inside)
        if(inside EQUAL 0)
          string(APPEND faults "\n  ${target}, defined in ${dir}, belongs to no layer")
        endif()
      endif()
      continue()
    endif()
    _orvanta_judge_links(faults ${target} "${layer}")
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(aside ${target} EXCLUDE_FROM_ALL)
    if(type STREQUAL "STATIC_LIBRARY" AND NOT aside)
      string(APPEND libraries "${layer}\t$<TARGET_FILE:${target}>\n")
      list(APPEND library_targets ${target})
    endif()
    # A unity file lies in the build folder and includes the target's sources; the include judge
    # reads which, and judges them as one layer: a source of another layer than the target's is
    # compiled on its own.
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity)
      _orvanta_sources_of_other_layers(others ${target} "${layer}")
      if(others)
        set_property(SOURCE ${others} TARGET_DIRECTORY ${target}
                     PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
    # Every target of ours compiles with the warnings on, so none can be forgotten.
    get_target_property(warned ${target} ORVANTA_WARNINGS)
    if(NOT warned)
      orvanta_target_defaults(${target})
      set_property(TARGET ${target} PROPERTY ORVANTA_WARNINGS ON)
    endif()
    foreach(lang C CXX)
      get_target_property(launcher ${target} ${lang}_COMPILER_LAUNCHER)
      if(NOT launcher)
        set(launcher "")
      endif()
      set_property(TARGET ${target} PROPERTY ${lang}_COMPILER_LAUNCHER
        "${ORVANTA_PYTHON}" -S -E "${ORVANTA_JUDGE_INCLUDES}" "--table=${table_file}"
        "--digest=${digest}" "--target=${target}" "--layer=${layer}" -- ${launcher})
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR
            "Layer check: links outside a layer's reach or builds it cannot judge:${faults}")
  endif()

  # The libraries' symbols, judged again whenever one of them is built anew.
  set(libraries_file "${PROJECT_BINARY_DIR}/orvanta_libraries.tsv")
  file(GENERATE OUTPUT "${libraries_file}" CONTENT "${libraries}")
  set(stamp "${PROJECT_BINARY_DIR}/orvanta_symbols.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND "${ORVANTA_PYTHON}" -S -E "${ORVANTA_JUDGE_SYMBOLS}" "--table=${table_file}"
            "--libraries=${libraries_file}" "--nm=${CMAKE_NM}" "--stamp=${stamp}"
    DEPENDS ${library_targets} "${ORVANTA_JUDGE_SYMBOLS}" "${table_file}" "${libraries_file}"
    COMMENT "Judging the libraries' symbols by layer" VERBATIM)
  add_custom_target(orvanta_layer_symbols ALL DEPENDS "${stamp}")
endfunction()

cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _orvanta_hold_layers)

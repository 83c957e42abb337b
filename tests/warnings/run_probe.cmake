# Copies the layer check's small tree and a probe's files over it, configures it with the
# program's cmake folder (which writes the unity files) and runs the warnings check on its
# compile database. A probe whose folder name ends in "_warned" must pass, any other must be
# refused; either way the output holds every line of its expected.txt (a regular expression each).
#
#   cmake -DBASE=<tree> -DPROBE=<probe folder> -DWORK=<scratch folder> -DMODULES=<cmake folder>
#         -DCXX=<compiler> -DPYTHON=<python> -DCHECK=<check_compile_flags.py> -P run_probe.cmake

file(REMOVE_RECURSE "${WORK}")
file(COPY "${BASE}/" DESTINATION "${WORK}/src")
file(COPY "${PROBE}/" DESTINATION "${WORK}/src" PATTERN expected.txt EXCLUDE)

execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${WORK}/src" -B "${WORK}/build" -G Ninja
          "-DCMAKE_CXX_COMPILER=${CXX}" "-DORVANTA_CMAKE_DIR=${MODULES}" -DORVANTA_WERROR=ON
          -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The probe's tree did not configure:\n${output}")
endif()
execute_process(
  COMMAND "${PYTHON}" "${CHECK}" "${WORK}/build/compile_commands.json" "${WORK}/src"
          "${WORK}/build" "${MODULES}/OrvantaWarnings.cmake" ON
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

cmake_path(GET PROBE FILENAME name)
if(name MATCHES "_warned$" AND NOT result EQUAL 0)
  message(FATAL_ERROR "The check refused a tree that gets the warnings:\n${output}")
elseif(NOT name MATCHES "_warned$" AND result EQUAL 0)
  message(FATAL_ERROR "The check let the probe through:\n${output}")
endif()
file(STRINGS "${PROBE}/expected.txt" expected)
foreach(line IN LISTS expected)
  if(NOT output MATCHES "${line}")
    message(FATAL_ERROR "The check's output does not name \"${line}\":\n${output}")
  endif()
endforeach()
message(STATUS "As expected:\n${output}")

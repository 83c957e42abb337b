# Copies the base tree and a probe's files over it, configures and builds it with the program's
# layer check, and passes when the probe is refused with every line of its expected.txt in the
# output (a regular expression each), or, without PROBE, when the base tree builds.
#
#   cmake -DBASE=<base tree> [-DPROBE=<probe folder>] -DWORK=<scratch folder>
#         -DMODULES=<the program's cmake folder> -DCXX=<compiler> -P run_probe.cmake

file(REMOVE_RECURSE "${WORK}")
file(COPY "${BASE}/" DESTINATION "${WORK}/src")
if(PROBE)
  file(COPY "${PROBE}/" DESTINATION "${WORK}/src" PATTERN expected.txt EXCLUDE)
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${WORK}/src" -B "${WORK}/build" -G Ninja
          "-DCMAKE_CXX_COMPILER=${CXX}" "-DORVANTA_CMAKE_DIR=${MODULES}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}/build"
                  RESULT_VARIABLE result OUTPUT_VARIABLE build_output ERROR_VARIABLE build_output)
  string(APPEND output "${build_output}")
endif()

if(NOT PROBE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The base tree must build:\n${output}")
  endif()
  return()
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "The probe built; the layer check let it through:\n${output}")
endif()
file(STRINGS "${PROBE}/expected.txt" expected)
foreach(line IN LISTS expected)
  if(NOT output MATCHES "${line}")
    message(FATAL_ERROR "The probe failed without naming \"${line}\":\n${output}")
  endif()
endforeach()
message(STATUS "Refused as expected:\n${output}")

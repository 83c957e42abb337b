add_library(probe_bundle INTERFACE)
target_link_libraries(probe_bundle INTERFACE "-L${CMAKE_BINARY_DIR}/app" -l:liborvanta_app_logic.a)
target_link_libraries(orvanta_host PUBLIC probe_bundle)

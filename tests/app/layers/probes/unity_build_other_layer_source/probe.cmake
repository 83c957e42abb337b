set_target_properties(orvanta_host PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
target_sources(orvanta_host PRIVATE "${CMAKE_SOURCE_DIR}/messaging/parts/probe.cpp")

target_sources(probe_test PRIVATE "${CMAKE_SOURCE_DIR}/app/core/reach_posix.cpp")

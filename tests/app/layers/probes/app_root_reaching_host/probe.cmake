target_sources(app PRIVATE "${CMAKE_SOURCE_DIR}/app/main_reach.cpp")

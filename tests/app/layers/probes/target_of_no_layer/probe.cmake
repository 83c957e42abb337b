add_library(probe_stray STATIC messaging/channel.cpp)
target_include_directories(probe_stray PRIVATE "${CMAKE_SOURCE_DIR}")

add_library(probe_stray STATIC engine/channel.cpp)

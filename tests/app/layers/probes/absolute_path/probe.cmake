configure_file(app/core/absolute.cpp.in "${CMAKE_SOURCE_DIR}/app/core/absolute.cpp" @ONLY)
target_sources(orvanta_app_core PRIVATE "${CMAKE_SOURCE_DIR}/app/core/absolute.cpp")

target_include_directories(orvanta_app_core PRIVATE "${CMAKE_SOURCE_DIR}/app/logic/controllers")

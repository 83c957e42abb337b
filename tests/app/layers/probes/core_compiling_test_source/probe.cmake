file(WRITE "${CMAKE_SOURCE_DIR}/tests/support/helper.cpp" "int helper() { return 4; }\n")
target_sources(orvanta_app_core PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/helper.cpp")

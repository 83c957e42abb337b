target_link_libraries(orvanta_host PUBLIC "${CMAKE_BINARY_DIR}/app/liborvanta_app_core.a")

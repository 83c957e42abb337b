configure_file(app/core/config/material.cpp.in "${CMAKE_BINARY_DIR}/generated/material.cpp" @ONLY)
target_sources(orvanta_app_core PRIVATE "${CMAKE_BINARY_DIR}/generated/material.cpp")

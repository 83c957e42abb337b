file(CREATE_LINK ../logic "${CMAKE_SOURCE_DIR}/app/core/linked" SYMBOLIC)

file(CREATE_LINK ../logic/controllers/main_controller.h "${CMAKE_SOURCE_DIR}/app/core/alias.h"
     SYMBOLIC)

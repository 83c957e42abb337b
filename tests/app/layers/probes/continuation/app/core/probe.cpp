// clang-format off
// The directive continued on the next line.
#include \
  "app/logic/controllers/main_controller.h"

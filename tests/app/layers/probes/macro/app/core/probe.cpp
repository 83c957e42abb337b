// The header named by a macro.
#define UPWARD "app/logic/controllers/main_controller.h"
#include UPWARD

// clang-format off
// A comment between the directive and the header.
#include /* the controller */ "app/logic/controllers/main_controller.h"

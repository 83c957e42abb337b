// clang-format off
// The directive spelled with the "%:" digraph.
%:include "app/logic/controllers/main_controller.h"

/*
 * Answers with a constant false, whatever the runtime settings are.
 */
#include "app/core/utils/debug_switch.h"

namespace app {

bool isDebugApi() { return false; }

}  // namespace app

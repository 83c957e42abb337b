#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>
#include <vector>

#include "app/view/start/run_block.h"

namespace app {

class Context;

// The application's `main`: awaits the start-up. Gives the exit code the process must end with
// now (0 when another instance took the arguments, 1 when the start failed before the root
// view existed: logged, reported and shown in a native message first), or none while the
// application runs on.
QCoro::Task<std::optional<int>> appMain(Context& context, std::vector<std::string> args,
                                        StartHooks hooks);

}  // namespace app

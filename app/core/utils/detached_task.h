#pragma once

#include <qcoro/qcorotask.h>

namespace app {

// Starts an operation that nobody awaits. An exception that escapes it is caught here (an
// unawaited task would drop it silently) and reported with a fixed line, never its text, which
// might hold a request or a key.
void startDetached(QCoro::Task<> task);

}  // namespace app

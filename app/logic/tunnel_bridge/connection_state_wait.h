#pragma once

#include <qcoro/qcorotask.h>

#include <QtGlobal>
#include <chrono>

namespace app {

class ConnectionStateStream;
class Scheduler;

// Ends when the stream announces `code` or when `bound` has passed on the scheduler's clock,
// whichever comes first. It listens from the call on, so a code that arrives before the first
// await is not missed.
QCoro::Task<> waitForStateCode(ConnectionStateStream& stream, Scheduler& scheduler, qint64 code,
                               std::chrono::milliseconds bound);

}  // namespace app

#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QtGlobal>
#include <chrono>
#include <functional>

namespace app {

class Scheduler;

// Ends when what `listen` connects (with `guard` as its context) calls `fire`, or when `bound`
// has passed on the scheduler's clock, whichever comes first. It listens from the call on.
QCoro::Task<> waitForAnnouncement(
    std::function<void(QObject& guard, std::function<void()> fire)> listen, Scheduler& scheduler,
    std::chrono::milliseconds bound);

}  // namespace app

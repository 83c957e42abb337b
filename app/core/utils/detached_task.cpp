/*
 * Wraps a task in a coroutine that awaits it and absorbs its exceptions.
 */
#include "app/core/utils/detached_task.h"

#include <QtGlobal>

namespace app {

namespace {

// Taken by value, so the coroutine's frame owns the task while it is suspended.
QCoro::Task<> guarded(QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (...) {
    qWarning("orvanta: a background operation failed");
  }
}

}  // namespace

void startDetached(QCoro::Task<> task) { guarded(std::move(task)); }

}  // namespace app

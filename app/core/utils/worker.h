#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <coroutine>
#include <functional>
#include <memory>

namespace app {

// Runs pure heavy work (decoding and parsing a large document, building its models, encrypting
// it for storage) on a thread of its own, so that the UI thread keeps its frames. The awaiting
// coroutine resumes on its own thread with the result; whatever the result changes outside
// itself is applied there. Lives in the Context; its destructor waits for work in flight, and a
// result that reaches the UI thread's event loop only after the Worker went resumes nothing.
class Worker {
 public:
  Worker() { pool_.setMaxThreadCount(1); }
  ~Worker() { pool_.waitForDone(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // `work` must not throw and must touch nothing the UI thread uses meanwhile.
  template <class T>
  QCoro::Task<T> run(std::function<T()> work) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    pool_.start([promise, work = std::move(work)]() mutable {
      promise->addResult(work());
      promise->finish();
    });
    const std::weak_ptr<int> alive = alive_;
    co_await future;
    // The Worker, and so its Context, went while the result was on its way: whatever the
    // awaiting coroutine would do next touches what went with them, so it is never resumed.
    if (alive.expired()) co_await std::suspend_always{};
    co_return future.takeResult();
  }

 private:
  std::shared_ptr<int> alive_ = std::make_shared<int>();
  QThreadPool pool_;
};

}  // namespace app

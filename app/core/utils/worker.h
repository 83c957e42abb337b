#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace app {

// Runs pure heavy work (decoding and parsing a large document, building its models, encrypting
// it for storage) on a thread of its own, so that the UI thread keeps its frames. The awaiting
// coroutine resumes on its own thread with the result; whatever the result changes outside
// itself is applied there. Lives in the Context; its destructor waits for work in flight.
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
    co_await future;
    co_return future.takeResult();
  }

 private:
  QThreadPool pool_;
};

}  // namespace app

#pragma once

#include <qcoro/qcorotask.h>

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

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

  // Whether every result has reached its awaiting coroutine (counted on the awaiting thread).
  bool idle() const { return *alive_ == 0; }

  // Lets go of `held` on the worker: when it was the last owner, a large document is freed
  // there, not on the UI thread.
  template <class T>
  QCoro::Task<> release(std::shared_ptr<T> held) {
    std::function<bool()> work = [held = std::move(held)]() mutable {
      held.reset();
      return true;
    };
    // Coroutine rule: see the README, "Developers".
    QCoro::Task<bool> releasing = run<bool>(std::move(work));
    co_await std::move(releasing);
  }

  // `work` must not throw and must touch nothing the UI thread uses meanwhile. The work is never
  // copied, and it and whatever it holds are freed on the worker once it has run.
  template <class T>
  QCoro::Task<T> run(std::function<T()> work) {
    Delivery<T> delivery(*this, std::move(work));  // named: see the coroutine rule in README
    co_return co_await delivery;
  }

 private:
  // The work and its result, shared by the awaiter and the pool's task.
  template <class T>
  struct Job {
    std::function<T()> work;
    std::optional<T> result;
  };

  // Runs the work on the pool and resumes the awaiting coroutine exactly once, by one queued call
  // to an object of the awaiting thread, and only while the Worker lives. (Awaiting a QFuture
  // instead resumed coroutines that had already ended, from a QFutureWatcher's event.) GCC 12
  // copies an awaiter named in `co_await`, so it holds only a pointer to its job.
  template <class T>
  class Delivery {
   public:
    Delivery(Worker& worker, std::function<T()> work)
        : worker_(&worker), job_(std::make_shared<Job<T>>()) {
      job_->work = std::move(work);
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
      // Lives in the awaiting thread; deleting it with a call still queued drops that call.
      auto* receiver = new QObject;
      ++*worker_->alive_;
      const std::weak_ptr<int> alive = worker_->alive_;
      worker_->pool_.start([job = job_, receiver, awaiting, alive] {
        job->result.emplace(job->work());
        job->work = nullptr;  // what the work held goes here, on the worker
        QMetaObject::invokeMethod(
            receiver,
            [receiver, awaiting, alive] {
              receiver->deleteLater();
              // The Worker, and so its Context, went while the result was on its way: whatever
              // the awaiting coroutine would do next touches what went with them, so it is
              // never resumed.
              const auto live = alive.lock();
              if (!live) return;
              --*live;
              awaiting.resume();
            },
            Qt::QueuedConnection);
      });
    }
    T await_resume() { return std::move(*job_->result); }

   private:
    Worker* worker_;
    std::shared_ptr<Job<T>> job_;
  };

  // Lives as long as the Worker; holds the number of results not yet delivered.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  QThreadPool pool_;
};

}  // namespace app

#pragma once

#include <qcoro/qcorotask.h>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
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
  void release(std::shared_ptr<T> held) {
    startThenDeliver([held = std::move(held)]() mutable -> std::function<void()> {
      held.reset();
      return nullptr;
    });
  }

  // Runs `work` on the worker and hands its result to `deliver` on the calling thread, once,
  // while both this Worker and `owner` (an object of the calling thread) live; otherwise the
  // result is freed and nothing is called. For work nobody awaits: a coroutine awaiting run()
  // stays suspended, its frames held, when the Worker goes first; nothing stays behind here.
  // `work` is held as in run(); `deliver` and the result may be freed on either thread, as Qt's
  // queued call is let go of by both.
  template <class T>
  void post(QObject& owner, std::function<T()> work, std::function<void(T)> deliver) {
    startThenDeliver([work = std::move(work), deliver = std::move(deliver),
                      owner = QPointer<QObject>(&owner)]() mutable -> std::function<void()> {
      auto result = std::make_shared<T>(work());
      work = nullptr;  // what the work held goes here, on the worker
      return [owner = std::move(owner), deliver = std::move(deliver), result] {
        if (owner) deliver(std::move(*result));
      };
    });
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

  // Runs `work` on the pool, then what it returns on the calling thread, by one queued call to
  // an object of that thread, and only while the Worker lives: whatever it would do touches what
  // went with the Worker and its Context. Counted in idle() until then.
  void startThenDeliver(std::function<std::function<void()>()> work) {
    // Deleting it with a call still queued would drop that call, so only that call deletes it.
    auto* relay = new QObject;
    ++*alive_;
    const std::weak_ptr<int> alive = alive_;
    pool_.start([work = std::move(work), relay, alive]() mutable {
      std::function<void()> then = work();
      work = nullptr;
      QMetaObject::invokeMethod(
          relay,
          [relay, alive, then = std::move(then)] {
            relay->deleteLater();
            const auto live = alive.lock();
            if (!live) return;
            --*live;
            if (then) then();
          },
          Qt::QueuedConnection);
    });
  }

  // Resumes the awaiting coroutine exactly once, with the work's result. (Awaiting a QFuture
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
      worker_->startThenDeliver([job = job_, awaiting]() -> std::function<void()> {
        job->result.emplace(job->work());
        job->work = nullptr;  // what the work held goes here, on the worker
        return [awaiting] { awaiting.resume(); };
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

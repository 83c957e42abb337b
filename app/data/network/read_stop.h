#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace app {

class Context;

// Tells work on a worker thread that its answer is no longer wanted: a newer request of the same
// kind began, or the session it was asked for ended (sign-out, 401, cleared identity). Checked
// between the steps of a read, so that stale work gives way to work still wanted. Any thread.
class ReadStop {
 public:
  ReadStop() = default;
  ReadStop(std::shared_ptr<const std::atomic<bool>> superseded,
           std::shared_ptr<const std::atomic<std::uint64_t>> sessions)
      : superseded_(std::move(superseded)),
        sessions_(std::move(sessions)),
        session_(sessions_ ? sessions_->load() : 0) {}

  bool stale() const {
    return (superseded_ && superseded_->load()) || (sessions_ && sessions_->load() != session_);
  }

 private:
  std::shared_ptr<const std::atomic<bool>> superseded_;
  std::shared_ptr<const std::atomic<std::uint64_t>> sessions_;
  std::uint64_t session_ = 0;
};

// The kinds of answer whose newer request makes an older one's read stale.
enum class ReadKind { kLogin, kDashboard, kNotifications, kCount };

// Hands out the stops of the reads. Lives in the Context; UI thread.
class ReadStops {
 public:
  explicit ReadStops(Context& ctx) : ctx_(ctx) {}

  // The stop of a new read of the kind; the previous read of that kind becomes stale.
  ReadStop begin(ReadKind kind);
  // A stop that only the session's end sets.
  ReadStop session();

 private:
  Context& ctx_;
  std::shared_ptr<std::atomic<bool>> latest_[static_cast<int>(ReadKind::kCount)];
};

}  // namespace app

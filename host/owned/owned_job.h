#pragma once

#include <utility>

#include "host/platform/platform.h"

namespace host {

// A job object this program made: closed when the owner goes (a kill-on-close job then ends
// its processes). Movable, not copyable; empty when the job could not be made.
class OwnedJob {
 public:
  OwnedJob() = default;
  OwnedJob(platform::Platform& platform, platform::Platform::JobHandle job)
      : platform_(&platform), job_(job) {}
  OwnedJob(OwnedJob&& other) noexcept
      : platform_(other.platform_), job_(std::exchange(other.job_, 0)) {}
  OwnedJob& operator=(OwnedJob&& other) noexcept {
    if (this != &other) {
      Close();
      platform_ = other.platform_;
      job_ = std::exchange(other.job_, 0);
    }
    return *this;
  }
  OwnedJob(const OwnedJob&) = delete;
  OwnedJob& operator=(const OwnedJob&) = delete;
  ~OwnedJob() { Close(); }

  // A fresh kill-on-close job (empty when none could be made).
  static OwnedJob KillOnClose(platform::Platform& platform) {
    return OwnedJob(platform, platform.CreateJob(/*kill_on_close=*/true));
  }

  platform::Platform::JobHandle get() const { return job_; }
  explicit operator bool() const { return job_ != 0; }

  void Close() {
    if (job_) platform_->CloseJob(std::exchange(job_, 0));
  }

 private:
  platform::Platform* platform_ = nullptr;
  platform::Platform::JobHandle job_ = 0;
};

}  // namespace host

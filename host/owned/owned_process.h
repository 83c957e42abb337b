#pragma once

#include <cstdint>
#include <utility>

#include "host/platform/platform.h"

namespace host {

// A child process this program started: ended and its handle closed when the owner goes.
// Movable, not copyable; empty when nothing was started.
class OwnedProcess {
 public:
  // How long an ended child is waited for before its handle is closed.
  static constexpr std::uint32_t kEndWaitMs = 5000;

  OwnedProcess() = default;
  OwnedProcess(platform::Platform& platform, platform::Platform::ProcessHandle process)
      : platform_(&platform), process_(process) {}
  OwnedProcess(OwnedProcess&& other) noexcept
      : platform_(other.platform_), process_(std::exchange(other.process_, 0)) {}
  OwnedProcess& operator=(OwnedProcess&& other) noexcept {
    if (this != &other) {
      End();
      platform_ = other.platform_;
      process_ = std::exchange(other.process_, 0);
    }
    return *this;
  }
  OwnedProcess(const OwnedProcess&) = delete;
  OwnedProcess& operator=(const OwnedProcess&) = delete;
  ~OwnedProcess() { End(); }

  platform::Platform::ProcessHandle get() const { return process_; }
  explicit operator bool() const { return process_ != 0; }

  // Terminates it, waits for it to go and closes the handle.
  void End() {
    if (!process_) return;
    platform_->TerminateProcess(process_, 0);
    platform_->WaitForProcess(process_, kEndWaitMs);
    platform_->CloseProcess(std::exchange(process_, 0));
  }
  // For a child already asked to end: gives it `grace_ms` to end by itself, terminates it
  // when it has not, and closes the handle.
  void EndAfter(std::uint32_t grace_ms) {
    if (!process_) return;
    if (!platform_->WaitForProcess(process_, grace_ms)) platform_->TerminateProcess(process_, 0);
    platform_->CloseProcess(std::exchange(process_, 0));
  }

 private:
  platform::Platform* platform_ = nullptr;
  platform::Platform::ProcessHandle process_ = 0;
};

// The handle of a process's first thread: closed when the owner goes.
class OwnedThreadHandle {
 public:
  OwnedThreadHandle(platform::Platform& platform, platform::Platform::ThreadHandle thread)
      : platform_(platform), thread_(thread) {}
  OwnedThreadHandle(const OwnedThreadHandle&) = delete;
  OwnedThreadHandle& operator=(const OwnedThreadHandle&) = delete;
  ~OwnedThreadHandle() {
    if (thread_) platform_.CloseThread(thread_);
  }

  platform::Platform::ThreadHandle get() const { return thread_; }

 private:
  platform::Platform& platform_;
  platform::Platform::ThreadHandle thread_;
};

}  // namespace host

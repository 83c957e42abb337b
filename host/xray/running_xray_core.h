#pragma once

#include <utility>

#include "host/xray/libxray.h"

namespace host {

// The core libxray.dll runs after a successful LibXrayRunXray: stopped when the owner goes.
// Movable, not copyable; empty when no core was started.
class RunningXrayCore {
 public:
  RunningXrayCore() = default;
  explicit RunningXrayCore(LibXray& libxray) : libxray_(&libxray) {}
  RunningXrayCore(RunningXrayCore&& other) noexcept
      : libxray_(std::exchange(other.libxray_, nullptr)) {}
  RunningXrayCore& operator=(RunningXrayCore&& other) noexcept {
    if (this != &other) {
      Stop();
      libxray_ = std::exchange(other.libxray_, nullptr);
    }
    return *this;
  }
  RunningXrayCore(const RunningXrayCore&) = delete;
  RunningXrayCore& operator=(const RunningXrayCore&) = delete;
  ~RunningXrayCore() { Stop(); }

  explicit operator bool() const { return libxray_ != nullptr; }

  void Stop() {
    if (!libxray_) return;
    LibXray& libxray = *std::exchange(libxray_, nullptr);
    if (const LibXray::Exports* xray = libxray.exports()) libxray.TakeLibraryString(xray->stop());
  }

 private:
  LibXray* libxray_ = nullptr;
};

}  // namespace host

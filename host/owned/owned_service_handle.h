#pragma once

#include "host/platform/platform.h"

namespace host {

// A service-manager handle (of the manager or of a service): closed when the owner goes.
class OwnedServiceHandle {
 public:
  OwnedServiceHandle(platform::Platform& platform, platform::Platform::ServiceHandle handle)
      : platform_(platform), handle_(handle) {}
  ~OwnedServiceHandle() { platform_.ServiceClose(handle_); }
  OwnedServiceHandle(const OwnedServiceHandle&) = delete;
  OwnedServiceHandle& operator=(const OwnedServiceHandle&) = delete;

  platform::Platform::ServiceHandle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  platform::Platform& platform_;
  platform::Platform::ServiceHandle handle_;
};

}  // namespace host

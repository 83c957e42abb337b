#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "app/data/models/login_rp.h"

namespace app {

// The applied dashboard, held like a std::optional<LoginRp> but shareable: the store writes out
// the very dashboard the screens use, off the UI thread, without a copy. A change made through
// the non-const access while it is shared (a device list trimmed while the store writes) first
// takes a copy of its own, so that the reader never sees it change.
class SharedDashboard {
 public:
  SharedDashboard() = default;
  SharedDashboard(std::nullopt_t) {}  // NOLINT: as std::optional
  SharedDashboard(LoginRp dashboard)  // NOLINT: as std::optional
      : held_(std::make_shared<LoginRp>(std::move(dashboard))) {}
  SharedDashboard(std::optional<LoginRp> dashboard) {  // NOLINT: as std::optional
    if (dashboard) held_ = std::make_shared<LoginRp>(std::move(*dashboard));
  }

  bool has_value() const { return held_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  void reset() { held_.reset(); }

  const LoginRp& operator*() const { return *held_; }
  const LoginRp* operator->() const { return held_.get(); }
  const LoginRp& value() const {
    if (!held_) throw std::bad_optional_access();
    return *held_;
  }
  LoginRp& operator*() { return *own(); }
  LoginRp* operator->() { return own(); }

  // The dashboard for a reader on another thread; it never changes under that reader.
  std::shared_ptr<const LoginRp> share() const { return held_; }

 private:
  LoginRp* own() {
    if (held_ && held_.use_count() > 1) held_ = std::make_shared<LoginRp>(*held_);
    return held_.get();
  }

  std::shared_ptr<LoginRp> held_;
};

}  // namespace app

#pragma once

#include <optional>
#include <string>

#include "app/logic/ui/ui_services.h"

namespace app {

class OverlayHost;

// The real toasts and loading overlay: error toasts (0xFF950D17, 5000 ms), success toasts
// (0xFF00801A, 4000 ms), always laid out right to left, one at a time; the one loading overlay.
class KitFeedback : public Feedback {
 public:
  explicit KitFeedback(OverlayHost& host) : host_(host) {}
  void showError(const std::optional<std::string>& text) override;
  void showSuccess(const std::string& text) override;
  void dismissErrors() override;
  void showLoading() override;
  void dismissLoading() override;

 private:
  OverlayHost& host_;
};

}  // namespace app

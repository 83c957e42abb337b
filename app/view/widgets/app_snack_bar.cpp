/*
 * Passes the logic's feedback calls on to the toast host and the loading overlay of one
 * OverlayHost, which must outlive it since only a reference is kept. Both kinds of message dismiss
 * before they show, so a new one replaces the last.
 */
#include "app/view/widgets/app_snack_bar.h"

#include "app/view/widgets/loading_overlay.h"
#include "app/view/widgets/overlay_host.h"
#include "app/view/widgets/toast_host.h"

namespace app {

void KitFeedback::showError(const std::optional<std::string>& text) {
  if (!text) return;
  host_.toasts().dismiss();
  host_.toasts().show(QString::fromStdString(*text), kErrorToastColor, kErrorToastDuration);
}

void KitFeedback::showSuccess(const std::string& text) {
  host_.toasts().dismiss();
  host_.toasts().show(QString::fromStdString(text), kSuccessToastColor, kSuccessToastDuration);
}

void KitFeedback::dismissErrors() { host_.toasts().dismiss(kErrorToastColor); }

void KitFeedback::showLoading() { host_.loading().showLoading(); }

void KitFeedback::dismissLoading() { host_.loading().dismissLoading(); }

}  // namespace app

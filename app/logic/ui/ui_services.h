#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>

#include "app/data/models/dashboard_items.h"
#include "app/data/network/api_ports.h"

namespace app {

// The user-facing feedback the controllers drive, implemented by the view layer (the shell
// and the UI kit) and, in tests, by recording fakes (tests/support/recording_ui.h). Each is
// held by the Context under its own type. All texts are UTF-8 and already translated.

// Toasts and the loading mask.
class Feedback {
 public:
  virtual ~Feedback() = default;
  // A toast belongs to the moment that raised it: a new one replaces the toast showing, never
  // stacks on it.
  // An error toast that closes after 5 s; no text shows nothing.
  virtual void showError(const std::optional<std::string>& text) = 0;
  // A success toast for 4 s.
  virtual void showSuccess(const std::string& text) = 0;
  // Closes the error toast showing: the success that answers a failure ends its toast.
  virtual void dismissErrors() = 0;
  // The loading indicator over a mask that blocks input; nothing while one is shown.
  virtual void showLoading() = 0;
  // Hides the loading indicator when one is shown.
  virtual void dismissLoading() = 0;
};

// Closes exactly the dialog it was given for, whatever lies above it by then.
class DialogHandle {
 public:
  virtual ~DialogHandle() = default;
  virtual void close() = 0;
};

// Dialogs and bottom sheets.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A dialog with `text`, a confirm button labelled `buttonText` that calls `onConfirm` (the
  // dialog stays open; the action closes it through its handle) and a "cancel" button.
  virtual void showConfirmationDialog(const std::string& text, const std::string& buttonText,
                                      std::function<void(DialogHandle&)> onConfirm,
                                      std::optional<double> textSize = std::nullopt) = 0;
  // The sheet that neither an outside tap nor a drag closes: "retry" calls `onRetry` and
  // closes it, "exit" ends the process with code 1.
  virtual void showRetryBottomSheet(std::function<void()> onRetry) = 0;
  // A notice's title and body; nothing when both are absent.
  virtual void showInAppNotifBottomSheet(const InAppNotification& notice) = 0;
};

// The home screen's route, where the controllers send the user after signing in or connecting.
inline constexpr char kHomeRoute[] = "/HOME_ROUTE";

// Named routes ("/HOME_ROUTE", ...). Extends the network layer's port, so one object serves
// the backend client and the controllers.
class Navigator : public NavigationPort {
 public:
  // Opens `route` on top of the current one; `arguments` reach its screen.
  virtual void toNamed(const std::string& route, std::any arguments = {}) = 0;
  // Closes the top route.
  virtual void back() = 0;
  // The name of the top route ("" before the first).
  virtual std::string currentRoute() const = 0;
};

}  // namespace app

#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "app/logic/ui/ui_services.h"

class QWidget;

namespace app {

class Context;
class OverlayHost;
class ModalRoute;

// The confirmation dialog: the message, a positive button that calls onConfirm with a handle to
// exactly this dialog and leaves it open, and "cancel", which closes it; a tap outside and
// Escape close it too, and Return is the positive button.
ModalRoute* showConfirmationDialog(Context& context, OverlayHost& host, const QString& message,
                                   const QString& confirmText,
                                   std::function<void(DialogHandle&)> onConfirm,
                                   std::optional<double> fontSize = std::nullopt);

// The one-button text dialog on the root of `from`: the text left to right whatever the
// language, and "OK", which closes it. Null when `from` has no root with overlays.
ModalRoute* showPhone(Context& context, QWidget& from, const QString& text);

// The real dialogs and sheets the controllers use.
class KitDialogs : public Dialogs {
 public:
  KitDialogs(Context& context, OverlayHost& host) : context_(context), host_(host) {}
  void showConfirmationDialog(const std::string& text, const std::string& buttonText,
                              std::function<void(DialogHandle&)> onConfirm,
                              std::optional<double> textSize = std::nullopt) override;
  void showRetryBottomSheet(std::function<void()> onRetry) override;
  void showInAppNotifBottomSheet(const InAppNotification& notice) override;

 private:
  Context& context_;
  OverlayHost& host_;
};

}  // namespace app

#pragma once

#include <QPointer>
#include <functional>

#include "app/data/network/api_ports.h"
#include "app/logic/ui/ui_services.h"

namespace app {

class Context;

// Where the shell's services reach the live user interface. The root view attaches its
// navigator and rebuild; the UI kit attaches its toasts and dialogs. Lives in the Context.
struct ShellTargets {
  Navigator* navigator = nullptr;
  Feedback* feedback = nullptr;
  Dialogs* dialogs = nullptr;
  std::function<void()> rebuild;
  // Builds the screens on the stack again (a new language).
  std::function<void()> rebuildScreens;
};

// The UI services the controllers and the backend client use, held by the Context under their
// own types. Until the root view (or the UI kit) is there, what they are asked is logged and
// dropped, never a crash.
class ShellNavigator final : public Navigator {
 public:
  explicit ShellNavigator(Context& context) : context_(context) {}
  void toNamed(const std::string& route, std::any arguments = {}) override;
  void offAllNamed(const std::string& route) override;
  void back() override;
  std::string currentRoute() const override;

 private:
  Context& context_;
};

class ShellFeedback final : public Feedback {
 public:
  explicit ShellFeedback(Context& context) : context_(context) {}
  void showError(const std::optional<std::string>& text) override;
  void showSuccess(const std::string& text) override;
  void dismissErrors() override;
  void showLoading() override;
  void dismissLoading() override;

 private:
  Context& context_;
};

class ShellDialogs final : public Dialogs {
 public:
  explicit ShellDialogs(Context& context) : context_(context) {}
  void showConfirmationDialog(const std::string& text, const std::string& buttonText,
                              std::function<void(DialogHandle&)> onConfirm,
                              std::optional<double> textSize = std::nullopt) override;
  void showRetryBottomSheet(std::function<void()> onRetry) override;
  void showInAppNotifBottomSheet(const InAppNotification& notice) override;

 private:
  Context& context_;
};

// The network layer's ports, answered by the same shell.
class ShellNavigationPort final : public NavigationPort {
 public:
  explicit ShellNavigationPort(Context& context) : context_(context) {}
  void offAllNamed(const std::string& route) override;

 private:
  Context& context_;
};

class ShellRebuildPort final : public AppRebuildPort {
 public:
  explicit ShellRebuildPort(Context& context) : context_(context) {}
  void forceAppRebuild() override;

 private:
  Context& context_;
};

// Places the shell's services in the Context, each unless one is already there (a test's fake).
void installShellServices(Context& context);

}  // namespace app

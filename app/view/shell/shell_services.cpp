/*
 * Forwards each UI request to the live target in ShellTargets, looked up anew on every call, so
 * the services can be placed before the root view exists and follow a target that is exchanged
 * later. With no target, a request to show or change something is logged and dropped, while
 * dismissals and the route query end quietly. Installing only fills gaps in the Context.
 */
#include "app/view/shell/shell_services.h"

#include <QtGlobal>

#include "app/core/context.h"
#include "app/view/shell/settings_shell_ports.h"

namespace app {

namespace {

// The targets are plain pointers with no guard: whoever attaches one has to clear it before the
// object goes away.
ShellTargets& targets(Context& context) { return context.get<ShellTargets>(); }

void dropped(const char* what) {
  qWarning("[orvanta/ui] %s asked for before the user interface exists: dropped", what);
}

}  // namespace

void ShellNavigator::toNamed(const std::string& route, std::any arguments) {
  // Returning the void call ends the method here, so the log line is reached only when no
  // navigator is attached. The methods below use the same shape.
  if (auto* n = targets(context_).navigator) return n->toNamed(route, std::move(arguments));
  dropped("a route");
}

void ShellNavigator::offAllNamed(const std::string& route) {
  if (auto* n = targets(context_).navigator) return n->offAllNamed(route);
  dropped("a route");
}

void ShellNavigator::back() {
  if (auto* n = targets(context_).navigator) return n->back();
  dropped("a back");
}

std::string ShellNavigator::currentRoute() const {
  if (auto* n = targets(context_).navigator) return n->currentRoute();
  // An empty route stands for "no navigator yet"; nothing was asked to happen, so nothing is
  // logged.
  return {};
}

void ShellFeedback::showError(const std::optional<std::string>& text) {
  if (auto* f = targets(context_).feedback) return f->showError(text);
  dropped("an error toast");
}

void ShellFeedback::showSuccess(const std::string& text) {
  if (auto* f = targets(context_).feedback) return f->showSuccess(text);
  dropped("a success toast");
}

void ShellFeedback::dismissErrors() {
  // Without a target there is no toast to take down, so this is not worth a log line.
  if (auto* f = targets(context_).feedback) f->dismissErrors();
}

void ShellFeedback::showLoading() {
  if (auto* f = targets(context_).feedback) return f->showLoading();
  dropped("the loading overlay");
}

void ShellFeedback::dismissLoading() {
  if (auto* f = targets(context_).feedback) return f->dismissLoading();
}

void ShellDialogs::showConfirmationDialog(const std::string& text, const std::string& buttonText,
                                          std::function<void(DialogHandle&)> onConfirm,
                                          std::optional<double> textSize) {
  if (auto* d = targets(context_).dialogs)
    return d->showConfirmationDialog(text, buttonText, std::move(onConfirm), textSize);
  dropped("a confirmation dialog");
}

void ShellDialogs::showRetryBottomSheet(std::function<void()> onRetry) {
  if (auto* d = targets(context_).dialogs) return d->showRetryBottomSheet(std::move(onRetry));
  dropped("the retry sheet");
}

void ShellDialogs::showInAppNotifBottomSheet(const InAppNotification& notice) {
  if (auto* d = targets(context_).dialogs) return d->showInAppNotifBottomSheet(notice);
  dropped("a notice sheet");
}

void ShellNavigationPort::offAllNamed(const std::string& route) {
  // Goes through the Navigator in the Context, so one placed there earlier also receives the
  // network layer's routes.
  context_.get<Navigator>().offAllNamed(route);
}

void ShellRebuildPort::forceAppRebuild() {
  // Tested first, because calling an empty std::function throws.
  if (auto& rebuild = targets(context_).rebuild) return rebuild();
  dropped("a rebuild");
}

void installShellServices(Context& context) {
  if (!context.find<Navigator>()) context.put<Navigator>(std::make_unique<ShellNavigator>(context));
  if (!context.find<Feedback>()) context.put<Feedback>(std::make_unique<ShellFeedback>(context));
  if (!context.find<Dialogs>()) context.put<Dialogs>(std::make_unique<ShellDialogs>(context));
  if (!context.find<NavigationPort>())
    context.put<NavigationPort>(std::make_unique<ShellNavigationPort>(context));
  if (!context.find<AppRebuildPort>())
    context.put<AppRebuildPort>(std::make_unique<ShellRebuildPort>(context));
  // These ports fetch the other services when they are called, not when they are built, so their
  // place in this order is free.
  installSettingsShellPorts(context);
}

}  // namespace app

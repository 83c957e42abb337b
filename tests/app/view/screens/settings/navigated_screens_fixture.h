#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "app/core/config/api_environment.h"
#include "app/data/storage/process_values.h"
#include "app/logic/settings/settings_controller.h"
#include "app/view/navigation/stack_navigator.h"
#include "app/view/widgets/overlay_host.h"
#include "tests/app/logic/controllers/controller_fixture.h"
#include "tests/app/view/screens/settings/placeholder_screen.h"
#include "tests/support/controller_lookups.h"
#include "tests/support/controllers_access.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_language_shell.h"
#include "tests/support/screen_setup.h"

namespace app::test {

// Records every navigation like the recording navigator and, once a stack is given, also
// navigates it.
class StackRecordingNavigator : public Navigator {
 public:
  explicit StackRecordingNavigator(test_support::UiRecord& record) : record_(record) {}
  void toNamed(const std::string& route, std::any arguments = {}) override {
    // The record gets its own use of the arguments first, because the next line moves them away;
    // swapped, the record would see an emptied value.
    record_.toNamed(route, arguments);
    if (stack) stack->toNamed(route, std::move(arguments));
  }
  void offAllNamed(const std::string& route) override {
    record_.offAllNamed(route);
    if (stack) stack->offAllNamed(route);
  }
  void back() override {
    record_.back();
    if (stack) stack->back();
  }
  std::string currentRoute() const override {
    // With a stack linked, the answer comes from the screens really open and not from the recorded
    // calls.
    return stack ? stack->currentRoute() : record_.currentRoute();
  }
  // Not owned. The fixture sets it to null before it destroys the navigator behind it, so no call
  // can reach a dead object.
  StackNavigator* stack = nullptr;

 private:
  test_support::RecordingNavigator record_;
};

// Recording dialogs that run `onShow` when a confirmation dialog opens.
struct HookedDialogs : test_support::RecordingDialogs {
  using RecordingDialogs::RecordingDialogs;
  void showConfirmationDialog(const std::string& text, const std::string& buttonText,
                              std::function<void(DialogHandle&)> onConfirm,
                              std::optional<double> size = std::nullopt) override {
    // Runs before the dialog is recorded, so the hook still sees the record without this dialog.
    if (onShow) onShow();
    RecordingDialogs::showConfirmationDialog(text, buttonText, std::move(onConfirm), size);
  }
  std::function<void()> onShow;
};

// The real controllers on virtual time (the tunnel channel over a real messenger, recording
// toasts and dialogs), the repository's translation tables, and a real navigation stack in a
// 360 x 690 window whose routes are the given screens; other routes open a placeholder.
class NavigatedScreensFixture : public ChannelFixture,
                                public test_support::ControllerLookups<NavigatedScreensFixture> {
 protected:
  NavigatedScreensFixture() {
    wireControllers(ctx());
    time = &test_support::installVirtualTime(ctx());
    ctx().put<Feedback>(std::make_unique<test_support::RecordingFeedback>(ui));
    // The cast is valid because the object just registered is a HookedDialogs; the context takes
    // ownership and the fixture keeps only a pointer.
    dialogs = &static_cast<HookedDialogs&>(ctx().put<Dialogs>(std::make_unique<HookedDialogs>(ui)));
    nav = &static_cast<StackRecordingNavigator&>(
        ctx().put<Navigator>(std::make_unique<StackRecordingNavigator>(ui)));
    shell = &static_cast<test_support::RecordingLanguageShell&>(
        ctx().put<LanguageShellPort>(std::make_unique<test_support::RecordingLanguageShell>()));
    ctx().get<ApiEnvironment>().currentAppVersion = "2.6.3";
    // Collects the address in `opened` and reports success, so no browser starts during a test.
    ctx().get<UtilServices>().openUrl = [this](const QUrl& url) {
      opened.push_back(url.toString().toStdString());
      return true;
    };
    setLanguage("en");
    window.resize(360, 690);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    stack = new QStackedWidget(&window);
    layout->addWidget(stack);
    // The root's overlay layers, where the sheets open.
    new OverlayHost(ctx(), window);
  }
  ~NavigatedScreensFixture() override {
    // The order matters: unlink the navigator, destroy it while the stack it refers to still
    // exists, then delete the stack with its screens. Deleting the stack here also takes it out of
    // the window's children, so the window does not delete it again. The final drain runs
    // deletions that were only posted.
    nav->stack = nullptr;
    navigator.reset();
    delete stack;
    drain();
  }

  void setLanguage(const std::string& code) {
    test_support::translateControllers(ctx());
    test_support::showInLanguage(ctx(), window, code);
  }

  // A navigator over the window's stack with these routes, opened at `first`.
  StackNavigator& navigate(std::vector<AppRoute> routes, const std::string& first) {
    // Placeholders go after the caller's routes, so a list that already holds kDns ends up with
    // two entries of that name, the caller's first.
    for (const char* name :
         {routes::kHome, routes::kDevices, routes::kShareVpn, routes::kDomainRuleSet, routes::kDns})
      routes.push_back(AppRoute{name, "Placeholder", [name](Context&) -> QWidget* {
                                  return new PlaceholderScreen("Placeholder", name);
                                }});
    // A fresh stack for every navigator.
    nav->stack = nullptr;
    // The old navigator goes before its screens are deleted below, so it never refers to deleted
    // widgets.
    navigator.reset();
    while (stack->count() > 0) {
      QWidget* screen = stack->widget(0);
      // removeWidget() only takes the page out of the stack and does not delete it, hence the
      // explicit delete. The remaining pages move up, so index 0 is always the next one: three
      // pages give counts 3, 2, 1, 0.
      stack->removeWidget(screen);
      delete screen;
    }
    navigator = std::make_unique<StackNavigator>(ctx(), *stack, std::move(routes));
    // Linked before the first screen opens, so a navigation started while it is being built
    // already reaches the new stack. The opening itself bypasses `nav` and leaves no entry in the
    // record.
    nav->stack = navigator.get();
    navigator->offAllNamed(first);
    window.show();
    drain();
    // The reference is valid until the next navigate() call, which destroys this navigator.
    return *navigator;
  }

  template <class Screen>
  static AppRoute route(const char* name) {
    return AppRoute{name, name, [](Context& c) -> QWidget* { return new Screen(c); }};
  }

  template <class Screen>
  Screen* top() {
    // Null when the open screen is of another type.
    return dynamic_cast<Screen*>(navigator->currentScreen());
  }

  static VpnService xrayServer(const std::string& id, const std::string& host) {
    // The host is pasted into the JSON unescaped, so it must hold no quotes or backslashes. For
    // example, "de.example" yields an address of "de.example" with port 443.
    VpnService server = v2rayServer(
        std::string(R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":")") +
        host + R"(","port":443}]}}])");
    server.id = id;
    server.address = host;
    return server;
  }
  static VpnService awgServer() {
    VpnService server;
    server.id = "awg-1";
    server.protocolType = ProtocolType::amneziawg_protocol;
    return server;
  }
  SettingsController& settings() { return ctx().get<SettingsController>(); }

  // Delivers everything already posted to the application thread.
  static void drain() { test_support::drainEventsAndDeletes(); }

  // With ORVANTA_SCREENSHOT_DIR set, the window as "<name>_<language>.png" there.
  void shoot(const std::string& name) {
    // Pending events are delivered first so the picture shows the settled state. The stored
    // language completes the name: "dns" in "fa" becomes "dns_fa".
    drain();
    test_support::saveShot(window, name + "_" + store().getLanguage());
  }

  test_support::VirtualTime* time = nullptr;
  // Shared by the recording feedback, dialogs and navigator, so their calls end up in one place.
  test_support::UiRecord ui;
  StackRecordingNavigator* nav = nullptr;
  HookedDialogs* dialogs = nullptr;
  test_support::RecordingLanguageShell* shell = nullptr;
  std::vector<std::string> opened;
  QWidget window;
  QStackedWidget* stack = nullptr;
  std::unique_ptr<StackNavigator> navigator;
};

}  // namespace app::test

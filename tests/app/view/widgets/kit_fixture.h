/*
 * Builds a small running application for widget tests and takes it down again. The constructor
 * prepares the context's services, builds the root with its screen stack, navigator and overlay
 * host, and points ShellTargets at them before it opens "/a". Tests then work through ctx(),
 * navigator and host, with time, exit codes and window size under their control.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/core/time/scheduler.h"
#include "app/logic/services/connected_endpoints.h"
#include "app/view/l10n/translations.h"
#include "app/view/navigation/stack_navigator.h"
#include "app/view/shell/shell_services.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/app_theme.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_dialogs.h"
#include "app/view/widgets/app_snack_bar.h"
#include "app/view/widgets/overlay_host.h"
#include "app/view/widgets/process_exit.h"
#include "tests/app/logic/logic_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/virtual_time.h"

namespace app::test {

// A root like the application's: a stack of screens under the kit's overlay layers, with the
// real navigator, toasts, loading overlay, dialogs and sheets behind the shell's services, on
// virtual time and English texts. Routes "/a", "/b" and "/c" open empty screens.
class KitFixture : public ::testing::Test, public LogicEnv {
 protected:
  KitFixture() {
    time = &test_support::installVirtualTime(ctx());
    auto& translations = ctx().get<Translations>();
    translations.setAssetsFolder(test_support::sourcePath("app"));
    translations.load("en", "en");
    ctx().get<AppColorss>().toggleColors("light");
    // Records the code instead of ending the test process, so a test can check exitCodes
    // afterwards.
    ctx().get<ProcessExit>().exit = [this](int code) { exitCodes.push_back(code); };
    auto& endpoints = ctx().get<ConnectedEndpoints>();
    // Loopback addresses keep the endpoint checks on this machine, so no test depends on a
    // network.
    endpoints.publicIpServices = {QUrl("http://127.0.0.1:1/"), QUrl("http://127.0.0.1:1/"),
                                  QUrl("http://127.0.0.1:1/")};
    endpoints.connectivityCheckUrl = QUrl("http://127.0.0.1:1/");

    root = std::make_unique<QWidget>();
    root->setObjectName("testRoot");
    auto* layout = new QVBoxLayout(root.get());
    layout->setContentsMargins(0, 0, 0, 0);
    stack = new QStackedWidget(root.get());
    layout->addWidget(stack);
    std::vector<AppRoute> routes;
    for (const char* name : {"/a", "/b", "/c"})
      routes.push_back({name, name, [](Context&) { return new QWidget(); }});
    navigator = std::make_unique<StackNavigator>(ctx(), *stack, std::move(routes));
    host = new OverlayHost(ctx(), *root);
    installShellServices(ctx());
    auto& targets = ctx().get<ShellTargets>();
    // The shell's services find the widgets through these pointers, so they are filled in before
    // the first route opens.
    targets.navigator = navigator.get();
    targets.feedback = &host->feedback();
    targets.dialogs = &host->dialogs();
    setWindow(360, 690);
    root->show();
    navigator->offAllNamed("/a");
  }
  ~KitFixture() override {
    auto& targets = ctx().get<ShellTargets>();
    // Cleared first, so that nothing reaches the widgets through the shell while they are being
    // destroyed. The context belongs to the LogicEnv base and outlives this body.
    targets = ShellTargets{};
    root.reset();
    navigator.reset();
    // Runs the deletions asked for with deleteLater, which would otherwise wait for an event loop
    // and spill into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void setWindow(int width, int height) {
    // ScreenUtil and the root must get the same size, or scaled views would not match the window
    // they stand in.
    ctx().get<ScreenUtil>().setWindowSize(QSizeF(width, height));
    root->resize(width, height);
  }
  static void processEvents() {
    // Several passes give a turn to events that were posted while earlier ones were handled.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  }
  // The colour at a point of the widget's rendering.
  static QColor probe(QWidget& widget, QPoint at) { return widget.grab().toImage().pixelColor(at); }
  // Colours are compared within a small tolerance, never exactly.
  static bool near(const QColor& a, const QColor& b, int tolerance = 6) {
    // Each channel is held to the tolerance by itself, and alpha is not compared.
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
  }

  test_support::VirtualTime* time = nullptr;
  // Owns the stack through Qt's parent link, while the navigator works on that same stack by
  // reference.
  std::unique_ptr<QWidget> root;
  QStackedWidget* stack = nullptr;
  std::unique_ptr<StackNavigator> navigator;
  OverlayHost* host = nullptr;
  std::vector<int> exitCodes;
};

}  // namespace app::test

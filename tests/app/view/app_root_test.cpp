/*
 * Drives the application's root widget through the ports and controllers that the program itself
 * uses, and reads the outcome from the navigator's stack, the overlays, the layout direction and
 * the fake desktop's record. Apart from the connect-press test, each test builds the root with
 * makeRoot; until then navigation and feedback calls have nothing to act on. Screens and dialogs
 * are destroyed through Qt's deferred deletion, so a test that needs them gone sends those events
 * itself. The fixture's Context and root are shared by the helpers and the test bodies.
 */
#include "app/view/app_root.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "app/core/config/api_environment.h"
#include "app/core/config/net_timing.h"
#include "app/core/utils/detached_task.h"
#include "app/data/network/api_session.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "app/logic/settings/settings_controller.h"
#include "app/logic/tunnel_bridge/channel_messenger.h"
#include "app/view/l10n/translations.h"
#include "app/view/routes/app_routes.h"
#include "app/view/screens/home/home_screen_flags.h"
#include "app/view/shell/settings_shell_ports.h"
#include "app/view/shell/shell_services.h"
#include "app/view/start/app_binding.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/widgets/overlay_host.h"
#include "messaging/message_bridge.h"
#include "tests/app/data/storage/storage_fixture.h"
#include "tests/app/view/app_root_fixture.h"
#include "tests/app/view/fake_desktop.h"
#include "tests/fixtures/test_backend/test_backend.h"
#include "tests/support/screen_setup.h"
#include "tests/support/virtual_time.h"

namespace app {
namespace {

class AppRootTest : public test::AppRootFixture {
 protected:
  // The base has to run first: it creates the Context and sets the folder from which the language
  // table is then loaded. Starting in English gives the layout tests a left-to-right state to
  // change from.
  void SetUp() override {
    AppRootFixture::SetUp();
    translations().load("en", "en");
  }
  Translations& translations() { return ctx().get<Translations>(); }
  // The fixture owns the root, so a test can end its life early with root.reset(). Building it
  // also starts the two configuration downloads, which the fixture's TearDown waits for.
  App& makeRoot() {
    root = std::make_unique<App>(ctx(), nullptr);
    // The screenshot test expects exactly this size.
    root->resize(400, 760);
    root->show();
    return *root;
  }
  Navigator& nav() { return ctx().get<Navigator>(); }
};

// With the balancer as the stored choice a connect press is fast connect's: the press reaches it
// through the program's own wiring of the controllers.
TEST_F(AppRootTest, AConnectPressWithTheBalancerStoredReachesFastConnect) {
  VpnService server;
  server.id = "de-1";
  server.protocolType = ProtocolType::v2ray_protocol;
  ctx().get<ServerSelectionController>().setVpnService(server);
  ctx().get<SharedStore>().set("isCurrentConfigFastestBalancerKey", "1");
  auto& connection = ctx().get<ConnectionController>();
  // Storing the choice alone must not switch the mode; otherwise the check after the press would
  // prove nothing.
  ASSERT_FALSE(connection.isFastConnectMode());
  // The press is not awaited. Processing the events once gives it the chance to get as far as
  // choosing fast connect, and the test does not wait for a connection.
  startDetached(connection.toggleVpn());
  QCoreApplication::processEvents();
  EXPECT_TRUE(connection.isFastConnectMode());
  EXPECT_EQ(connection.vpnStatus(), ReqStatus::INITIAL);
}

TEST_F(AppRootTest, FeedbackBeforeTheRootIsDroppedNotACrash) {
  // No root exists yet, so these calls must be dropped without touching a navigator; the current
  // route then reads as an empty string.
  nav().toNamed(routes::kHome);
  nav().offAllNamed(routes::kSignIn);
  nav().back();
  EXPECT_EQ(nav().currentRoute(), "");
  ctx().get<Feedback>().showError(std::string("x"));
  ctx().get<Feedback>().showSuccess("x");
  ctx().get<Feedback>().showLoading();
  ctx().get<Dialogs>().showConfirmationDialog("t", "b", [](DialogHandle&) {});
  ctx().get<Dialogs>().showRetryBottomSheet([] {});
  ctx().get<AppRebuildPort>().forceAppRebuild();
  ctx().get<NavigationPort>().offAllNamed(routes::kSplash);
  // Once the root exists the same services reach it.
  makeRoot();
  // The earlier calls were not saved up for later: the root opens at its initial route.
  EXPECT_EQ(nav().currentRoute(), "/");
  ctx().get<NavigationPort>().offAllNamed(routes::kSignIn);
  EXPECT_EQ(nav().currentRoute(), routes::kSignIn);
  // And after it has gone they drop again.
  root.reset();
  // The services outlive the root, so they must notice that it has gone and not keep a dangling
  // pointer to it.
  nav().toNamed(routes::kHome);
  EXPECT_EQ(nav().currentRoute(), "");
}

TEST_F(AppRootTest, EveryRouteOpensItsScreen) {
  makeRoot();
  const auto table = getAppRoutes();
  // A fixed count, so adding or removing a route has to be matched here.
  ASSERT_EQ(table.size(), 21u);
  EXPECT_EQ(table.front().name, "/");
  for (const auto& route : table) {
    SCOPED_TRACE(route.name);
    // rfind with position 0 can only match at the start, so this checks for a leading slash.
    EXPECT_EQ(route.name.rfind('/', 0), 0u);
    // The routes are pushed on top of each other without going back, so each screen also has to
    // open over the ones before it.
    nav().toNamed(route.name);
    EXPECT_EQ(nav().currentRoute(), route.name);
    QWidget* current = root->state().navigator().currentScreen();
    ASSERT_NE(current, nullptr);
    // A screen's top widget carries its class name.
    EXPECT_EQ(current->objectName().toStdString(), route.screen);
    EXPECT_TRUE(current->isVisible());
  }
}

TEST_F(AppRootTest, PushBackAndReplaceAll) {
  makeRoot();
  auto& n = root->state().navigator();
  nav().toNamed(routes::kSettings);
  nav().toNamed(routes::kDns);
  // Pushing the route that is already on top makes a second entry; it is not merged with the
  // first.
  nav().toNamed(routes::kDns);
  EXPECT_EQ(n.stackNames(),
            (std::vector<std::string>{"/", routes::kSettings, routes::kDns, routes::kDns}));
  nav().back();
  EXPECT_EQ(nav().currentRoute(), routes::kDns);
  QWidget* first = n.currentScreen();
  nav().offAllNamed(routes::kHome);
  EXPECT_EQ(n.stackNames(), (std::vector<std::string>{routes::kHome}));
  QWidget* home = n.currentScreen();
  nav().offAllNamed(routes::kHome);
  // The old pointers are only compared and not dereferenced, because their screens have left the
  // stack.
  EXPECT_NE(n.currentScreen(), home);  // a fresh screen each time
  EXPECT_NE(n.currentScreen(), first);
  nav().back();  // nothing below: the screen stays
  EXPECT_EQ(n.stackNames(), (std::vector<std::string>{routes::kHome}));
  // An unknown name leaves the stack as it was.
  nav().toNamed("/NO_SUCH_ROUTE");
  EXPECT_EQ(nav().currentRoute(), routes::kHome);
  EXPECT_EQ(root->screens().count(), 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A dialog acts on the screen it was opened over: it goes when that route leaves the stack, and
// only then (a language rebuild keeps it).
TEST_F(AppRootTest, ADialogGoesWithTheRouteItWasOpenedOver) {
  makeRoot();
  auto& overlays = root->overlays();
  // Returns the newest overlay in a QPointer, which turns null once the dialog is destroyed and so
  // can still be checked afterwards.
  const auto open = [&](const std::string& text) {
    ctx().get<Dialogs>().showConfirmationDialog(text, "b", [](DialogHandle&) {});
    return QPointer<ModalRoute>(overlays.routes().back());
  };
  nav().toNamed(routes::kSettings);
  const auto overSettings = open("settings");
  nav().toNamed(routes::kDns);
  const auto overDns = open("dns");
  nav().toNamed(routes::kDns);
  ASSERT_EQ(overlays.routes().size(), 2u);

  // The screens are made anew while their stack entries stay, so a dialog must be tied to the
  // entry and not to the screen widget.
  root->state().navigator().rebuildScreens();
  EXPECT_EQ(overlays.routes().size(), 2u) << "a rebuild keeps the routes";
  // The stack is "/", settings, DNS, DNS. This removes the upper DNS entry, and the dialog of the
  // lower one must stay although both have the same name.
  nav().back();
  EXPECT_EQ(overlays.routes().size(), 2u) << "the second DNS opening had no dialog";
  nav().back();
  EXPECT_EQ(overlays.routes(), std::vector<ModalRoute*>{overSettings.data()});
  // Either state is right: the dialog may be destroyed already or dismissed and waiting for its
  // deferred deletion.
  EXPECT_TRUE(overDns.isNull() || overDns->dismissed());
  nav().offAllNamed(routes::kSignIn);
  EXPECT_TRUE(overlays.routes().empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(overSettings.isNull());
}

TEST_F(AppRootTest, SwitchingToFarsiFlipsTheLayoutAndKeepsTypedText) {
  makeRoot();
  nav().toNamed(routes::kSignIn);
  QWidget* screen = root->state().navigator().currentScreen();
  // A child of the current screen, so it survives only if the rebuild keeps that very screen
  // widget.
  auto* field = new QLineEdit(screen);
  field->setObjectName("typed");
  field->show();
  field->setFocus();
  QTest::keyClicks(field, "demo");
  EXPECT_EQ(root->layoutDirection(), Qt::LeftToRight);

  // The rebuild has to come last: it applies the language, table and font that the three calls
  // before it have set.
  storage.store().setLanguage("fa");
  translations().setLanguage("fa");
  ctx().get<AppFonts>().toggleFonts();
  ctx().get<AppRebuildPort>().forceAppRebuild();

  EXPECT_EQ(root->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(field->layoutDirection(), Qt::RightToLeft);
  // The same pointer, and not merely a field of the same name, proves that the widget was kept.
  EXPECT_EQ(root->findChild<QLineEdit*>("typed"), field);
  EXPECT_EQ(field->text(), "demo");
  EXPECT_EQ(root->state().navigator().stackNames(),
            (std::vector<std::string>{"/", routes::kSignIn}));
  EXPECT_EQ(root->state().theme().fontFamily, "shabnam");
  EXPECT_EQ(root->font().family(), "shabnam");
}

TEST_F(AppRootTest, TheSettingsLanguageChangeReachesTheRoot) {
  makeRoot();
  int trayRebuilds = 0;
  // The cast is unchecked and relies on the shell services having registered a ShellLanguagePort
  // under the base type. The tray's rebuild is replaced by a counter.
  static_cast<ShellLanguagePort&>(ctx().get<LanguageShellPort>()).trayRebuild = [&] {
    ++trayRebuilds;
  };
  // The task is kept in a variable while qWaitFor runs the event loop that lets it finish.
  auto change = ctx().get<SettingsController>().updateLanguage("ar");
  EXPECT_TRUE(QTest::qWaitFor([&] { return change.isReady(); }, 5000));

  EXPECT_EQ(storage.store().getLanguage(), "ar");
  EXPECT_EQ(root->layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(root->state().theme().fontFamily, "shabnam");
  EXPECT_EQ(trayRebuilds, 1);
}

TEST_F(AppRootTest, TheWindowGainingFocusRebuildsTheFrame) {
  makeRoot();
  ASSERT_TRUE(desktop.focusListener);
  // The language changes without a call to forceAppRebuild, so only the focus callback can flip
  // the layout.
  storage.store().setLanguage("ar");
  translations().setLanguage("ar");
  desktop.focusListener();
  EXPECT_EQ(root->layoutDirection(), Qt::RightToLeft);
}

TEST_F(AppRootTest, TrayClicks) {
  makeRoot();
  ASSERT_TRUE(desktop.trayListener);
  std::vector<std::string> chosen;
  root->state().setTrayMenuActions({{"show", [&] { chosen.push_back("show"); }}});
  desktop.events.clear();
  // A minimized window has to be restored before it is shown, which is the order expected below.
  desktop.minimized = true;
  desktop.trayListener(TrayEvent::leftDown, {});
  desktop.trayListener(TrayEvent::leftUp, {});
  EXPECT_EQ(desktop.events, (std::vector<std::string>{"wm.restore", "wm.show"}));
  desktop.events.clear();
  // Pressing and releasing together open the menu once, not once for each event.
  desktop.trayListener(TrayEvent::rightDown, {});
  desktop.trayListener(TrayEvent::rightUp, {});
  EXPECT_EQ(desktop.events, (std::vector<std::string>{"tray.popUp"}));
  desktop.trayListener(TrayEvent::menuItem, "show");
  // An item without a registered action is ignored, so only "show" is recorded.
  desktop.trayListener(TrayEvent::menuItem, "unknown");
  EXPECT_EQ(chosen, (std::vector<std::string>{"show"}));
}

TEST_F(AppRootTest, TheConfigurationDownloadsStartOnceWithTheRoot) {
  makeRoot();
  const auto hasAsked = [&] {
    return !backend.requestsTo(testing::TestBackend::kRemoteHostPath).empty() &&
           !backend.requestsTo(testing::TestBackend::kForceConfigPath).empty();
  };
  EXPECT_TRUE(QTest::qWaitFor(hasAsked, 10000));
  // Rebuilds make no new state: no second download starts.
  ctx().get<AppRebuildPort>().forceAppRebuild();
  desktop.focusListener();
  // Two in all: one for the remote host and one for the forced configuration.
  EXPECT_EQ(ctx().get<ConfigDownloads>().started, 2);
  // Request counts are final only when nothing is running. The fixture sets the retries to 0, so
  // an unusable answer does not add a second request.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ctx().get<ConfigDownloads>().running == 0; }, 20000));
  EXPECT_EQ(backend.requestsTo(testing::TestBackend::kForceConfigPath).size(), 1u);
  EXPECT_EQ(backend.requestsTo(testing::TestBackend::kRemoteHostPath).size(), 1u);
}

TEST_F(AppRootTest, ScreenshotOfTheRoot) {
  makeRoot();
  const QImage shot = root->grab().toImage();
  // The image is measured in device pixels, so this holds at a scale factor of 1.
  EXPECT_EQ(shot.size(), QSize(400, 760));
  // The page gradient: top left is the first colour.
  EXPECT_EQ(shot.pixelColor(0, 0).rgb() & 0xFFFFFF, 0x23225Eu);
  test_support::saveShot(*root, "app_root");
}

}  // namespace
}  // namespace app

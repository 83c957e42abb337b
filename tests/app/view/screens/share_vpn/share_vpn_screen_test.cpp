// The share screen on the offscreen platform with the real settings controller and the Windows
// program's tunnel channel (hotspot scripted), on virtual time.
#include "app/view/screens/share_vpn/share_vpn_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "app/logic/settings/settings_controller.h"
#include "app/view/screens/share_vpn/share_vpn_polling.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/modal_route.h"
#include "tests/app/view/screens/devices/account_screens_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

using namespace std::chrono_literals;

class ShareScreen : public test::AccountScreensFixture {
 protected:
  // Runs before the fixture's own teardown, so the screen goes while the controllers it uses still
  // exist. Clearing the pointer keeps later teardown from touching a deleted screen; a test that
  // has already deleted it leaves null here, and deleting null does nothing.
  ~ShareScreen() override {
    delete screen;
    screen = nullptr;
    arrange(ctx()).vpnStatus() = ReqStatus::INITIAL;
  }
  SettingsController& settings() { return ctx().get<SettingsController>(); }
  ShareVpnScreen* open() { return show(new ShareVpnScreen(ctx())); }
  // Counts the requests written to the channel log since the test began, so the checks compare
  // running totals.
  int queries() { return peer.countOf("[orvanta/chan] >> getHotspotStatus"); }
  AppText* status() { return find<AppText>("shareVpnStatus"); }
  // Advances by one polling interval, then drains so that the answer has reached the screen before
  // the caller looks.
  void poll() {
    advance(2s);
    drain();
  }
};

TEST_F(ShareScreen, OffOnWithoutTunnelAndActive) {
  auto* s = open();
  EXPECT_FALSE(status()->isVisibleTo(s));
  EXPECT_FALSE(find("hotspotSsid")->isVisibleTo(s));
  EXPECT_TRUE(find("hotspotEditButton")->isVisibleTo(s));

  // On, without a tunnel.
  QTest::mouseClick(find<QAbstractButton>("shareVpnSwitch"), Qt::LeftButton);
  settle();
  drain();
  EXPECT_EQ(store().getShareVPN(), "1");
  EXPECT_EQ(calls("setHotspotEnabled"), 1);
  EXPECT_TRUE(status()->isVisibleTo(s));
  EXPECT_EQ(status()->text(), "t:NoConnectionFoundPleaseConnect");
  EXPECT_TRUE(status()->alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(status()->styleSheet().contains("#ffffeb3b"));
  // The text about the missing connection appears without any status query being sent.
  EXPECT_EQ(queries(), 0);

  // Connected with the hotspot on: the next poll brings its name and password.
  arrange(ctx()).vpnStatus() = ReqStatus::SUCCESS;
  peer.engines.hotspot.status = 2;
  poll();
  EXPECT_EQ(queries(), 1);
  EXPECT_EQ(status()->text(), "t:hotspotShareActiveTxt");
  EXPECT_TRUE(find("hotspotSsid")->isVisibleTo(s));
  EXPECT_EQ(find<AppText>("hotspotSsid")->text(), "OrvantaNet");
  EXPECT_EQ(find<AppText>("hotspotPassword")->text(), "s3cret-pass");

  // A failed query: the secondary text at the start; name and password stay.
  settings().shareVpnStatusText.reset();
  settings().notifyListeners();
  // This text is the screen's own fallback. The one above began with "t:" and came from the
  // controller, so the two checks tell the sources apart. The fallback is also not centred.
  EXPECT_EQ(status()->text(), ctx().get<Translations>().qtr("NoConnectionFoundPleaseConnect"));
  EXPECT_FALSE(status()->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(find<AppText>("hotspotSsid")->text(), "OrvantaNet");
}

TEST_F(ShareScreen, CopyPutsTheValueOnTheClipboard) {
  // Sharing is switched on and the credentials are set before open(), so the screen is built with
  // them already in place.
  store().setShareVpnKey("1");
  settings().hotspotSsid = "OrvantaNet";
  settings().hotspotPassword = "s3cret-pass";
  open();
  QTest::mouseClick(find<QAbstractButton>("hotspotPasswordCopy"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "s3cret-pass");
  EXPECT_EQ(ui.events.back(), "success:" + ctx().get<Translations>().tr("copied"));
}

TEST_F(ShareScreen, PollingFollowsTheScreenAndTheLifecycle) {
  store().setShareVpnKey("1");
  arrange(ctx()).vpnStatus() = ReqStatus::SUCCESS;
  auto* s = open();
  // Polling runs from the moment the screen opens, but the first query waits for a full interval,
  // hence 0 here and 1 after poll().
  EXPECT_TRUE(s->polling().isRunning());
  EXPECT_EQ(queries(), 0);
  poll();
  EXPECT_EQ(queries(), 1);
  ctx().get<AppLifecycle>().announce(AppLifecycleState::hidden);
  poll();
  poll();
  EXPECT_EQ(queries(), 1);
  ctx().get<AppLifecycle>().announce(AppLifecycleState::resumed);
  poll();
  // Three intervals have passed since the first query, yet only one more was sent: those missed
  // while hidden are not made up.
  EXPECT_EQ(queries(), 2);
  // Deleting the screen must end the polling, so two more intervals leave the count at 2. The
  // pointer is cleared because the destructor deletes it again.
  delete screen;
  screen = nullptr;
  poll();
  poll();
  EXPECT_EQ(queries(), 2);
}

TEST_F(ShareScreen, EditDialogSubmitRule) {
  store().setShareVpnKey("1");
  settings().hotspotSsid = "OrvantaNet";
  settings().hotspotPassword = "s3cret-pass";
  auto* s = open();
  ModalRoute* route = s->showEditHotspotDialog();
  ASSERT_NE(route, nullptr);
  // The dialog may be deleted once it is dismissed, so whether it is still open is asked through
  // this guard and not through the raw pointer.
  QPointer<ModalRoute> alive(route);
  auto* name = route->findChild<QLineEdit*>("hotspotNameInput");
  auto* password = route->findChild<QLineEdit*>("hotspotPasswordInput");
  ASSERT_TRUE(name && password);
  EXPECT_EQ(name->text(), "OrvantaNet");
  EXPECT_EQ(password->text(), "s3cret-pass");
  EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
  // The same limit as the submit rule, which takes 63 characters and refuses 64.
  EXPECT_EQ(password->maxLength(), 63);

  // Seven characters, one short of the minimum. The dialog must stay open with an error, and
  // nothing may go out on the channel.
  password->setText("1234567");
  QTest::mouseClick(route->findChild<QAbstractButton*>("hotspotSubmit"), Qt::LeftButton);
  drain();
  EXPECT_EQ(ui.events.back(), "error:" + ctx().get<Translations>().tr("hotspotPasswordRuleTxt"));
  EXPECT_TRUE(alive && !alive->dismissed());
  EXPECT_EQ(calls("configureHotspot"), 0);

  // The spaces around the name are trimmed on submit, so the hotspot receives "Home Net"; the
  // inner space stays.
  name->setText("  Home Net  ");
  password->setText("12345678");
  QTest::mouseClick(route->findChild<QAbstractButton*>("hotspotSubmit"), Qt::LeftButton);
  settle();
  drain();
  EXPECT_TRUE(!alive || alive->dismissed());
  EXPECT_EQ(calls("configureHotspot"), 1);
  // The request can be counted on the channel before the hotspot has handled it. Waiting also
  // makes sure that the list is not empty when back() is called.
  ASSERT_TRUE(test::runUntil([&] { return !peer.engines.hotspot.Calls().empty(); }));
  EXPECT_EQ(peer.engines.hotspot.Calls().back(), "configure Home Net/12345678");
}

// Return submits the dialog from either field, by the same rule as its button; typing starts
// in the name.
TEST_F(ShareScreen, ReturnSubmitsTheEditDialog) {
  store().setShareVpnKey("1");
  settings().hotspotSsid = "OrvantaNet";
  settings().hotspotPassword = "s3cret-pass";
  auto* s = open();
  for (const char* field : {"hotspotPasswordInput", "hotspotNameInput"}) {
    SCOPED_TRACE(field);
    // The count runs over the whole test, so each round compares with its own start: 0 to 1 for
    // the password field, then 1 to 2 for the name field.
    const int before = calls("configureHotspot");
    ModalRoute* route = s->showEditHotspotDialog();
    ASSERT_NE(route, nullptr);
    QPointer<ModalRoute> alive(route);
    auto* name = route->findChild<QLineEdit*>("hotspotNameInput");
    auto* password = route->findChild<QLineEdit*>("hotspotPasswordInput");
    ASSERT_TRUE(name && password);
    // Without an active window there may be no focused widget at all, so the focus is checked only
    // when there is one.
    if (QApplication::focusWidget()) {
      EXPECT_EQ(QApplication::focusWidget(), name);
    }
    password->setText("1234567");
    QTest::keyClick(route->findChild<QLineEdit*>(field), Qt::Key_Return);
    drain();
    EXPECT_EQ(ui.events.back(), "error:" + ctx().get<Translations>().tr("hotspotPasswordRuleTxt"));
    EXPECT_TRUE(alive && !alive->dismissed());
    password->setText("12345678");
    // Qt reports the main key as Key_Return and the keypad key as Key_Enter. The refusal above
    // uses one and the accepted submit the other, so both have to work.
    QTest::keyClick(route->findChild<QLineEdit*>(field), Qt::Key_Enter);
    settle();
    drain();
    EXPECT_TRUE(!alive || alive->dismissed());
    EXPECT_EQ(calls("configureHotspot"), before + 1);
  }
}

TEST_F(ShareScreen, Shots) {
  if (qEnvironmentVariableIsEmpty("ORVANTA_SCREENSHOT_DIR")) GTEST_SKIP() << "no picture folder";
  // The pictures need real text in place of the "t:" keys that the other tests compare with.
  translateControllersForReal();
  for (const char* lang : {"en", "fa", "ar", "tr", "zh", "es"}) {
    setLanguage(lang);
    // Each language leaves sharing on, a tunnel up and the credentials filled in, so everything is
    // set back before the next "off" picture.
    store().setShareVpnKey("0");
    settings().shareVpnStatusText.reset();
    settings().hotspotSsid.clear();
    settings().hotspotPassword.clear();
    arrange(ctx()).vpnStatus() = ReqStatus::INITIAL;
    auto* s = open();
    shot(std::string("share_vpn_off_") + lang);
    store().setShareVpnKey("1");
    // Asks for the status directly, without waiting for a poll. There is no tunnel yet, so this
    // brings up the text about the missing connection.
    startDetached(settings().loadShareVpnIp());
    drain();
    shot(std::string("share_vpn_on_without_tunnel_") + lang);
    arrange(ctx()).vpnStatus() = ReqStatus::SUCCESS;
    peer.engines.hotspot.status = 2;
    poll();
    shot(std::string("share_vpn_active_") + lang);
    s->showEditHotspotDialog();
    drain();
    shot(std::string("share_vpn_edit_dialog_") + lang);
    // Closes the edit dialog, so that it does not cover the next language's pictures.
    for (auto* route : overlays->routes()) route->dismiss();
    drain();
  }
}

}  // namespace
}  // namespace app

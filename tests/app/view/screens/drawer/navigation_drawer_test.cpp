// The drawer and the bell over the real controllers: the connection controller for the
// dashboard, the notification controller on the loopback test backend.
#include "app/view/screens/drawer/navigation_drawer.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>

#include "app/core/utils/detached_task.h"
#include "app/logic/settings/settings_controller.h"
#include "app/view/diagnostics/painted_texts.h"
#include "app/view/widgets/app_dialogs.h"
#include "app/view/widgets/dialog_buttons.h"
#include "app/view/widgets/modal_route.h"
#include "app/view/widgets/overlay_host.h"
#include "tests/app/view/screens/servers/screen_widgets_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

using namespace std::chrono_literals;

using testing::CannedAnswer;

// The notification list path: loadList answers on it, and the badge test counts the requests made
// to it.
const QString kList = "/api/client/notifications";

class Drawer : public test::ScreenWidgets {
 protected:
  // Fills in what the longer menu needs. Compared with the dashboard of the minimal-menu test it
  // adds a renewal entry, a banner, links and an update, and these account for the seven extra
  // rows: renewal, five links, update.
  void applyFullDashboard() {
    applyDashboard({xrayServer("de-0", "de0.example")});
    // applyDashboard has to run first, because this line dereferences the dashboard's data and the
    // lines below write into that same object through the reference.
    Data& data = *arrange(ctx()).dashboard()->data;
    data.user.emplace();
    data.user->name = "sara.k";
    // With this entry the menu starts with drawerRenewAccount; without it the first row is
    // changePassword.
    data.metaData = std::vector<AppData>{{"Show Account Renewal Page", "1", std::nullopt}};
    // The third field sorts the entries into rows. The two banner entries have none and give no
    // row, and neither does "App Name" although it is marked "web". The other five become link
    // rows in this order, and "Web" is listed under the key "web", so that key occurs twice.
    data.appData = std::vector<AppData>{
        {"Banner File", (backend.origin() + "/banner.png").toStdString(), std::nullopt},
        {"Banner Link", "https://orvanta.example/offer", std::nullopt},
        {"App Name", "Orvanta", "web"},
        {"Site", "https://orvanta.example", "web"},
        {"Channel", "https://t.me/orvanta", "telg"},
        {"Phone", "+98 21 5555 0101", "tel"},
        {"Help", "https://help.orvanta.example", "sup"},
        {"Home", "https://home.example", "Web"},
    };
    AppUpdateRp update;
    // 9.0.0 stands against the running 2.7.3, which is the state in which the drawerUpdate row is
    // expected.
    update.version = "9.0.0";
    arrange(ctx()).availableUpdate() = update;
    ctx().get<ApiEnvironment>().currentAppVersion = "2.7.3";
  }
  // A signed-in user whose sign-out the backend accepts presses the drawer's logout row.
  void pressLogout() {
    // The dashboard, both backend answers and the stored session are in place before the click.
    // The click itself only raises the question; the caller has to confirm it before a sign-out
    // request goes out.
    applyFullDashboard();
    backend.answer("/api/client/logout", CannedAnswer::json(200, R"({"message":"ok"})"));
    backend.answer("/api/client/update-traffic-usage",
                   CannedAnswer::json(200, R"({"message":"ok"})"));
    store().setEncryptedToken("stored-session");
    auto* drawer = show(new NavigationBarDrawer(ctx()));
    click(tile(drawer, "logout"));
  }
  // Reads the texts on the labels, where the rows' titleKey holds only the untranslated key.
  QStringList titles(NavigationBarDrawer* drawer) {
    QStringList out;
    for (auto* tile : drawer->tiles()) out << tile->findChild<QLabel*>("drawerTitle")->text();
    return out;
  }
  // Finds the nth row with the key, counted from 0. The && evaluates nth-- only on a row whose key
  // matches, so other rows do not use up the count: ("web", 1) passes over the first "web" row and
  // returns the second. Returns null if there are too few matches.
  DrawerListTile* tile(NavigationBarDrawer* drawer, const std::string& key, int nth = 0) {
    for (auto* t : drawer->tiles())
      if (t->row().titleKey == key && nth-- == 0) return t;
    return nullptr;
  }
  // The notification list with `unread` of its messages unread.
  void loadList(int unread) {
    // Two read messages always follow the unread ones, so a badge that counted the whole list
    // would show a wrong number. For 12 the list has 14 messages, n0 to n11 unread; for 0 it holds
    // just the two read ones.
    std::string items;
    for (int i = 0; i < unread + 2; ++i) {
      if (i) items += ",";
      items += R"({"id":"n)" + std::to_string(i) + R"(","title":"T","is_read":)" +
               (i < unread ? "false" : "true") + "}";
    }
    backend.answer(
        kList,
        CannedAnswer::json(200, QByteArray::fromStdString(R"({"notifications":[)" + items + "]}")));
    auto& notifications = ctx().get<NotificationController>();
    notifications.getNotification();
    // The reply arrives asynchronously, so the helper waits for the status before the caller looks
    // at the badge. A failed ASSERT returns from this helper only, not from the test that called
    // it.
    ASSERT_TRUE(
        test::runUntil([&] { return notifications.notificationListStatus == ReqStatus::SUCCESS; }));
  }
};

TEST_F(Drawer, FullMenuInOrder) {
  for (const char* language : {"en", "fa", "ar", "tr", "zh", "es"}) {
    SCOPED_TRACE(language);
    setLanguage(language);
    applyFullDashboard();
    int closes = 0;
    auto* drawer = show(new NavigationBarDrawer(ctx(), [&] { ++closes; }));
    drawer->resize(304, 690);
    std::vector<std::string> keys;
    for (auto* t : drawer->tiles()) keys.push_back(t->row().titleKey);
    // The renewal row leads, the link rows keep the order of the application data, and the update
    // row sits between them and the two closing rows.
    EXPECT_EQ(keys, (std::vector<std::string>{"drawerRenewAccount", "changePassword", "settings",
                                              "web", "telg", "tel", "sup", "web", "drawerUpdate",
                                              "aboutUS", "logout"}));
    // Index 3 is the first link row, after renewal, password and settings. Its title must be the
    // translation of "web", not the entry's own name "Site".
    EXPECT_EQ(titles(drawer)[3].toStdString(), tr("web"));
    EXPECT_TRUE(find("drawerBanner")->isVisible());
    EXPECT_EQ(find<QLabel>("drawerUserName")->text(), "sara.k");
    // Only Persian rewrites the version's digits here; Arabic is expected to keep 2.7.3.
    EXPECT_EQ(find<QLabel>("appVersionText")->text(),
              language == std::string("fa") ? "۲.۷.۳" : "2.7.3");
    // "Web" has no picture.
    EXPECT_EQ(tile(drawer, "web", 1)->findChild<QWidget*>("drawerIcon")->property("picture"),
              QString());
    shot("drawer_full");
    // Drops this language's drawer before the next pass changes the language and the dashboard.
    shown.reset();
  }
}

TEST_F(Drawer, MinimalMenuWithoutBannerRenewLinksOrUpdate) {
  for (const char* language : {"en", "fa", "ar", "tr", "zh", "es"}) {
    SCOPED_TRACE(language);
    setLanguage(language);
    applyDashboard({xrayServer("de-0", "de0.example")});
    // Only the user is added to the plain dashboard: no renewal entry, application data or
    // available update.
    arrange(ctx()).dashboard()->data->user.emplace();
    arrange(ctx()).dashboard()->data->user->name = "ali";
    ctx().get<ApiEnvironment>().currentAppVersion = "2.7.3";
    auto* drawer = show(new NavigationBarDrawer(ctx()));
    // Eleven rows of the full menu less the renewal, the five links and the update leave four.
    EXPECT_EQ(titles(drawer).size(), 4);
    EXPECT_EQ(drawer->tiles().front()->row().titleKey, "changePassword");
    EXPECT_FALSE(find("drawerBanner")->isVisible());
    shot("drawer_minimal");
    shown.reset();
  }
}

// One drawer serves all the cases, so a row tap must leave it usable even when it has called the
// close callback.
TEST_F(Drawer, RowTaps) {
  applyFullDashboard();
  int closes = 0;
  auto* drawer = show(new NavigationBarDrawer(ctx(), [&] { ++closes; }));
  // Each case names a row and what its tap must leave behind: the recorded navigation or dialog
  // events, the number of close calls and the addresses opened outside. The first three rows close
  // the drawer and push a route; the others leave the close callback alone.
  const struct {
    const char* key;
    int nth;
    std::vector<std::string> events;
    int closes;
    std::vector<std::string> opened;
  } cases[] = {
      {"drawerRenewAccount", 0, {"toNamed:/PLAN_ROUTE"}, 1, {}},
      {"changePassword", 0, {"toNamed:/CHANGE_PASSWORD_ROUTE"}, 1, {}},
      {"settings", 0, {"toNamed:/SETTINGS_ROUTE"}, 1, {}},
      {"web", 0, {}, 0, {"https://orvanta.example"}},
      {"telg", 0, {}, 0, {"https://t.me/orvanta"}},
      // The phone number goes to the one-button dialog, never to the browser.
      {"tel", 0, {}, 0, {}},
      {"drawerUpdate", 0, {"offAllNamed:/UPDATE_ROUTE"}, 0, {}},
      {"aboutUS", 0, {"toNamed:/ABOUT_ROUTE"}, 0, {}},
      {"logout", 0, {"confirm:" + tr("logoutMessage")}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // All three records are emptied before each tap, so a case cannot pass or fail on what an
    // earlier row left.
    ui.events.clear();
    opened.clear();
    closes = 0;
    click(tile(drawer, c.key, c.nth));
    EXPECT_EQ(ui.events, c.events);
    EXPECT_EQ(closes, c.closes);
    EXPECT_EQ(opened, c.opened);
  }
  // The banner opens its link; the copy button puts the name on the clipboard.
  opened.clear();
  // Called directly, without a click on the banner, so this checks the link that is opened and not
  // the mouse handling.
  drawer->openBanner();
  EXPECT_EQ(opened, std::vector<std::string>{"https://orvanta.example/offer"});
  // The known text put there first proves that the name found afterwards comes from this click.
  QGuiApplication::clipboard()->setText("before");
  ui.events.clear();
  click(find("copyUserName"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "sara.k");
  EXPECT_EQ(ui.events, std::vector<std::string>{"success:" + tr("copied")});
}

// The copy button under the pointer keeps its white picture visible: its hover fill is faint.
TEST_F(Drawer, TheCopyButtonsPictureShowsUnderThePointer) {
  applyFullDashboard();
  show(new NavigationBarDrawer(ctx(), [] {}));
  auto* copy = find("copyUserName");
  ASSERT_NE(copy, nullptr);
  // Measures contrast inside the button: the gap between the darkest and the brightest grey in the
  // 20 by 20 pixels from 8 to 27 on both axes. The margin keeps the button's outer pixels out. A
  // white picture on a near-white fill would give a gap close to 0.
  const auto spread = [&] {
    const QImage image = copy->grab().toImage();
    int low = 255, high = 0;
    for (int y = 8; y < 28; ++y)
      for (int x = 8; x < 28; ++x) {
        const int v = qGray(image.pixel(x, y));
        low = std::min(low, v);
        high = std::max(high, v);
      }
    return high - low;
  };
  const int resting = spread();
  // Hover is imitated with the attribute and an Enter event, so the result does not depend on
  // where the real pointer is.
  copy->setAttribute(Qt::WA_UnderMouse, true);
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(copy, &enter);
  const int hovered = spread();
  // The resting state is checked as well; otherwise a picture that was never drawn could not be
  // told from one that fades on hover.
  EXPECT_GT(resting, 120);
  EXPECT_GT(hovered, 120) << "the picture fades into the hover fill";
}

TEST_F(Drawer, LogoutConfirmSignsOutOnTheBackend) {
  pressLogout();
  ASSERT_EQ(ui.dialogs.size(), 1u);
  // The open question alone must not sign out: no request may exist until confirm() runs.
  EXPECT_TRUE(backend.requestsTo("/api/client/logout").empty());
  ui.dialogs.back()->confirm();
  // The sign-out goes over the loopback backend and ends in a route change, so the test polls and
  // settles pending work on each round.
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return !ui.routes.empty() && ui.routes.back() == "/SIGN_IN_ROUTE";
  }));
  EXPECT_EQ(backend.requestsTo("/api/client/logout").size(), 1u);
  // The confirm closed its own dialog; no route was popped for it.
  EXPECT_TRUE(ui.dialogs.back()->closed);
  // std::find returning end() means that no "back" event was recorded.
  EXPECT_EQ(std::find(ui.events.begin(), ui.events.end(), "back"), ui.events.end());
}

// The kit's real confirmation dialog on a real overlay host, in place of the recorded one.
class DrawerOnRealDialogs : public Drawer {
 protected:
  // Routes the recorder's dialogs to the real host. The cast is unchecked, so the registered
  // Dialogs must be a RecordingDialogs, as the fixture's context has to provide. The recorder
  // keeps a plain pointer to the host's dialogs and does not own them.
  DrawerOnRealDialogs() : host(ctx(), root) {
    static_cast<test_support::RecordingDialogs&>(ctx().get<Dialogs>()).real = &host.dialogs();
    root.resize(360, 690);
    root.show();
  }
  // Clicks the open dialog's confirm button.
  void confirmTopDialog() {
    // The last route is the topmost dialog. Both ASSERTs guard a dereference below them, and a
    // failure leaves only this helper.
    ASSERT_FALSE(host.routes().empty());
    auto* positive = host.routes().back()->findChild<DialogButton*>("dialogPositiveButton");
    ASSERT_NE(positive, nullptr);
    QTest::mouseClick(positive, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Must be declared before host: members are built in this order and destroyed in reverse, and
  // host is constructed on root.
  QWidget root;
  OverlayHost host;
};

TEST_F(DrawerOnRealDialogs, TheLogoutConfirmClosesItsDialogBeforeTheSignIn) {
  pressLogout();
  ASSERT_EQ(host.routes().size(), 1u);
  confirmTopDialog();
  ASSERT_TRUE(test::runUntil([&] {
    settle();
    return !ui.routes.empty() && ui.routes.back() == "/SIGN_IN_ROUTE";
  }));
  // Reaching the sign-in route is not enough; the dialog's own route has to be gone from the host
  // by then.
  EXPECT_TRUE(host.routes().empty()) << "the dialog stays open over the sign-in screen";
}

TEST_F(DrawerOnRealDialogs, AnAdapterConfirmAfterTheTunnelDroppedConnectsNothing) {
  applyDashboard({xrayServer("de-0", "de0.example")});
  // The toggle runs as a detached task, and settle() lets it finish before the connected state is
  // checked.
  startDetached(connection().toggleVpn());
  settle();
  ASSERT_EQ(connection().vpnStatus(), ReqStatus::SUCCESS);
  // Changing the adapter mode while connected raises the question, which appears as the one route
  // on the host.
  ctx().get<SettingsController>().updateInterfaceAdapterMode(InterfaceAdapterMode::PROXY);
  ASSERT_EQ(host.routes().size(), 1u);
  // The tunnel drops while the question is open.
  sendState(41);
  ASSERT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  confirmTopDialog();
  settle();
  // Gives a delayed reconnect the time to show itself before the calls are counted.
  advance(2s);
  // The single call is the connection made at the start of the test; the confirm adds no second
  // one and no stop.
  EXPECT_EQ(calls("amneziaConnect"), 1);
  EXPECT_EQ(calls("stopVpnTunnel"), 0);
  EXPECT_EQ(connection().vpnStatus(), ReqStatus::INITIAL);
  EXPECT_TRUE(host.routes().empty());
  // The chosen mode is still stored, although there was no tunnel left to restart.
  EXPECT_EQ(store().getInterfaceAdapter(), InterfaceAdapterMode::PROXY);
}

TEST_F(Drawer, BellBadgeFollowsTheUnreadCount) {
  auto* bell = show(new NotificationButton(ctx()));
  // Before a list is loaded there is no badge at all, rather than a "0".
  EXPECT_EQ(bell->badgeText(), std::nullopt);
  // Zero comes last on purpose: the badge must disappear again after it has shown 12.
  for (int unread : {1, 12, 0}) {
    SCOPED_TRACE(unread);
    loadList(unread);
    if (unread == 0)
      EXPECT_EQ(bell->badgeText(), std::nullopt);
    else
      EXPECT_EQ(bell->badgeText(), QString::number(unread));
    shot(QString("bell_%1").arg(unread));
  }
  // A tap reloads the list and opens the inbox at once.
  const auto before = backend.requestsTo(kList).size();
  click(bell);
  // Checked right after the click, without waiting: the inbox opens while the list is still
  // loading. The request itself is awaited below, against the count taken before the tap.
  EXPECT_EQ(ctx().get<NotificationController>().notificationListStatus, ReqStatus::LOADING);
  EXPECT_EQ(ui.routes.back(), "/NOTIFICATIONS_ROUTE");
  ASSERT_TRUE(test::runUntil([&] { return backend.requestsTo(kList).size() > before; }));
}

// The count is drawn in the language's digits, as every other number of the program.
TEST_F(Drawer, BellBadgeCountsInTheLanguagesDigits) {
  // Twelve has two different digits, so a reversed order would fail as well as a wrong digit set.
  for (const auto& [language, badge] :
       {std::pair{"en", "12"}, std::pair{"fa", "\u06F1\u06F2"}, std::pair{"ar", "\u0661\u0662"}}) {
    SCOPED_TRACE(language);
    setLanguage(language);
    auto* bell = show(new NotificationButton(ctx()));
    loadList(12);
    EXPECT_EQ(bell->badgeText(), QString::fromUtf8(badge));
    // Renders the bell, so that the check covers the text that is painted and not just what
    // badgeText() returns.
    bell->grab();
    const auto painted = paintedTexts(*bell);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].text, QString::fromUtf8(badge));
    shot(QString("bell_%1").arg(language));
  }
}

}  // namespace
}  // namespace app

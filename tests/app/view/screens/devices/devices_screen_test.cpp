// The devices and device-limit screens on the offscreen platform with the real connection
// controller against the loopback HTTPS test backend.
#include "app/view/screens/devices/devices_screen.h"

#include <QAbstractButton>
#include <QMenu>
#include <QTest>

#include "app/view/screens/devices/device_widget.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/inverse_elevated_button.h"
#include "tests/app/view/screens/devices/account_screens_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

using testing::CannedAnswer;

// Name and system are both searched, and the name does not simply go first: "Linux box" beats
// Windows as the system, yet macOS as the system beats a name that contains both windows and ios.
// A name without a match leaves the choice to the system, and with neither known the Android
// picture is used.
TEST(DeviceRow, OsPicture) {
  EXPECT_EQ(getOSImage("MacBook", "macOS 14"), "assets/images/macos.png");
  EXPECT_EQ(getOSImage("Linux box", "Windows"), "assets/images/linux.png");
  EXPECT_EQ(getOSImage("my pc", "Windows 11"), "assets/images/windows.png");
  EXPECT_EQ(getOSImage(std::nullopt, "iOS 17"), "assets/images/ios.png");
  EXPECT_EQ(getOSImage(std::nullopt, std::nullopt), "assets/images/android.png");
  EXPECT_EQ(getOSImage("windows-ios-bridge", "macos"), "assets/images/macos.png");
}

// Passing std::nullopt as the last argument makes a device without a sign-in time; leaving it out
// gives the fixed date that the subtitle checks expect.
Device device(const char* id, const char* name, const char* os, bool active = false,
              std::optional<std::string> at = "2026-12-01T10:00:00Z") {
  Device d;
  d.id = id;
  d.deviceName = name;
  d.deviceOs = os;
  d.loggedInAt = std::move(at);
  if (active) d.isActive = true;
  return d;
}

class DeviceScreens : public test::AccountScreensFixture {
 protected:
  // Sets the dashboard's list and the overflow list to equal copies but announces nothing. That is
  // enough before a screen is built; with a screen already showing, the test must call announce()
  // itself.
  void useDashboardList(std::vector<Device> devices) {
    arrange(ctx()).dashboard() = demoDashboard();
    arrange(ctx()).dashboard()->data->user->devices = devices;
    OverflowDevices own;
    own.devices = std::move(devices);
    arrange(ctx()).overflowDevices() = own;
  }
  void useLimit(std::int64_t allowed, std::vector<Device> devices) {
    OverflowDevices o;
    o.allowedDeviceCount = allowed;
    o.devices = std::move(devices);
    arrange(ctx()).overflowDevices() = o;
    // Unlike useDashboardList this announces the change, so a screen that is already showing picks
    // up the new list.
    arrange(ctx()).announce();
  }
  // Returns the visible rows from top to bottom, so an index means a position on the screen.
  // findChildren also finds hidden rows, hence the filter. A screen must have been shown first,
  // since the pointer is used unchecked.
  std::vector<DeviceWidget*> rows() {
    std::vector<DeviceWidget*> out;
    for (auto* w : screen->findChildren<DeviceWidget*>())
      if (w->isVisibleTo(screen)) out.push_back(w);
    // y() alone is relative to each widget's parent, so positions are mapped to the window before
    // they are compared.
    std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) {
      return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    return out;
  }
  static QString text(QWidget* row, const char* name) {
    auto* label = row->findChild<AppText*>(name);
    // The marker keeps a label that doesn't exist apart from one with an empty text.
    return label ? label->text() : QString("<none>");
  }
  void settleSessions() {
    ASSERT_TRUE(test::runUntil([&] {
      return account().terminateExactSessionStatus() != ReqStatus::LOADING &&
             account().terminateOtherSessionsStatus() != ReqStatus::LOADING &&
             account().dashboardStatus() != ReqStatus::LOADING &&
             session().logoutStatus() != ReqStatus::LOADING;
    }));
    settle();
    drain();
  }
};

TEST_F(DeviceScreens, RowsAndTheLogoutOthersButton) {
  // Fixes the virtual clock, because a row without a sign-in time shows the current date and is
  // checked against it below.
  time->setNow(QDateTime(QDate(2026, 3, 21), QTime(9, 0)));
  useDashboardList({device("me", "DEMO-PC", "Windows 11", true)});
  auto* s = show(new DevicesScreen(ctx()));
  ASSERT_EQ(rows().size(), 1u);
  // With only this device in the list there is nobody else to log out, so the button is hidden.
  // isHidden() reads the widget's own flag, whatever state its parents are in.
  EXPECT_TRUE(s->logoutOthersButton()->isHidden());
  EXPECT_EQ(text(rows()[0], "deviceSubtitle"),
            ctx().get<Translations>().qtr("devicesCurrentLabel"));
  // This device's row offers no exit; it is not ended from its own row.
  EXPECT_EQ(rows()[0]->findChild<QWidget*>("deviceExit"), nullptr);

  useDashboardList({device("me", "DEMO-PC", "Windows 11", true),
                    device("m1", "Anna's MacBook", "darwin"),
                    device("p1", "Pixel", "Android 14", false, std::nullopt)});
  // The screen is already up and useDashboardList stays silent, so without this the rows would
  // still be the old ones.
  arrange(ctx()).announce();
  drain();
  EXPECT_FALSE(s->logoutOthersButton()->isHidden());
  const auto r = rows();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(text(r[1], "deviceName"), "Anna's MacBook");
  // Made from 2026-12-01 with the day written without a leading zero.
  EXPECT_EQ(text(r[1], "deviceSubtitle"), "2026/12/1");
  EXPECT_NE(r[1]->findChild<QWidget*>("deviceExit"), nullptr);
  // Without a sign-in time: today.
  EXPECT_EQ(text(r[2], "deviceSubtitle"), "2026/3/21");
}

TEST_F(DeviceScreens, PersianDates) {
  // The language is set before the screen is built, so the rows are made with it from the start.
  // Both the calendar and the digits depend on it.
  setLanguage("fa");
  useDashboardList({device("me", "PC", "Windows", true), device("x", "PC2", "Linux")});
  show(new DevicesScreen(ctx()));
  // 2026-12-01 is 1405/9/10 in the Solar Hijri calendar.
  EXPECT_EQ(text(rows()[1], "deviceSubtitle"), QString::fromUtf8("۱۴۰۵/۹/۱۰"));
}

TEST_F(DeviceScreens, ExitConfirmsThenShrinksBothLists) {
  ASSERT_TRUE(started);
  signIn();
  backend.answer(api("/terminate-exact-session"), CannedAnswer::json(200, R"({"message":"ok"})"));
  useDashboardList({device("me", "PC", "Windows", true), device("x", "PC2", "Linux")});
  auto* s = show(new DevicesScreen(ctx()));
  QTest::mouseClick(static_cast<QAbstractButton*>(rows()[1]->findChild<QWidget*>("deviceExit")),
                    Qt::LeftButton);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0]->text, "Do you want to sign this device out of your account?");
  // The press alone only opens the dialog; nothing is sent until it is confirmed.
  EXPECT_EQ(backend.requestsTo(api("/terminate-exact-session")).size(), 0u);
  ui.dialogs[0]->confirm();
  EXPECT_TRUE(ui.dialogs[0]->closed);
  settleSessions();
  EXPECT_EQ(rows().size(), 1u);
  // The rows come from the overflow list, so the dashboard's own list is checked separately: both
  // must have lost the device.
  EXPECT_EQ(account().loginRp()->data->user->devices->size(), 1u);
  EXPECT_TRUE(s->logoutOthersButton()->isHidden());
}

TEST_F(DeviceScreens, LogoutOthersConfirms) {
  ASSERT_TRUE(started);
  signIn();
  backend.answer(api("/terminate-other-session"), CannedAnswer::json(200, R"({"message":"ok"})"));
  // This device is in the middle, so the surviving row has to be picked by what it is and not by
  // where it stands.
  useDashboardList({device("x", "PC2", "Linux"), device("me", "PC", "Windows", true),
                    device("y", "Phone", "iOS")});
  auto* s = show(new DevicesScreen(ctx()));
  auto* button = s->logoutOthersButton()->findChild<QWidget*>("logoutToOtherDevices");
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0]->text, ctx().get<Translations>().tr("exitToAllAccounts"));
  ui.dialogs[0]->confirm();
  EXPECT_TRUE(ui.dialogs[0]->closed);
  settleSessions();
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0]->device().id, "me");
  EXPECT_EQ(account().loginRp()->data->user->devices->size(), 1u);
}

TEST_F(DeviceScreens, DeviceLimitContinueRuleAndCard) {
  ASSERT_TRUE(started);
  signIn();
  answerPayload("/dashboard", "demo_dashboard.payload");
  backend.answer(api("/terminate-exact-session"), CannedAnswer::json(200, R"({"message":"ok"})"));
  // Three others with three allowed is one device too many, so the screen opens with the faded
  // button.
  useLimit(3, {device("a", "PC-A", "Windows"), device("b", "PC-B", "Linux"),
               device("c", "Phone", "Android")});
  auto* s = show(new RestrictActiveDevicesScreen(ctx()));
  EXPECT_EQ(find<AppText>("connectionLimitedDes")->text(),
            QString::fromStdString(ctx().get<Translations>().plural("connectionLimitedDes", 3)));
  // 690 is the height of the fixture's root, so a filled list gets 290 pixels here. It depends on
  // the window, unlike the fixed 125 of an empty list.
  EXPECT_EQ(s->listBox()->height(), 690 - 400);
  EXPECT_TRUE(s->continueButton()->isHidden());
  auto* faded = static_cast<InverseElevatedButton*>(s->fadedContinueButton());
  EXPECT_FALSE(faded->isHidden());
  EXPECT_EQ(faded->background(), 0xA8FFFFFFu);
  // The device-limit rows are transparent and offer exit.
  for (auto* row : rows()) {
    EXPECT_NE(row->findChild<QWidget*>("deviceExit"), nullptr);
  }

  // The faded button can still be clicked, so the rule has to stop the press itself; settling
  // first lets a wrongly sent request be counted.
  QTest::mouseClick(faded, Qt::LeftButton);
  settleSessions();
  EXPECT_EQ(requests("/dashboard"), 0u);

  QTest::mouseClick(static_cast<QAbstractButton*>(rows()[1]->findChild<QWidget*>("deviceExit")),
                    Qt::LeftButton);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  ui.dialogs[0]->confirm();
  settleSessions();
  // Two others plus this device make three, which is within the limit. The two continue buttons
  // therefore change places, and exactly one of them is showing.
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_FALSE(s->continueButton()->isHidden());
  EXPECT_TRUE(s->fadedContinueButton()->isHidden());
  QTest::mouseClick(static_cast<QAbstractButton*>(s->continueButton()), Qt::LeftButton);
  settleSessions();
  EXPECT_EQ(requests("/dashboard"), 1u);
  EXPECT_EQ(ui.routes, std::vector<std::string>{"/HOME_ROUTE"});
}

TEST_F(DeviceScreens, DeviceLimitMenuAndEmptyList) {
  ASSERT_TRUE(started);
  signIn();
  backend.answer(api("/terminate-other-session"), CannedAnswer::json(200, R"({"message":"ok"})"));
  useLimit(1, {device("a", "PC-A", "Windows")});
  auto* s = show(new RestrictActiveDevicesScreen(ctx()));
  QMenu* menu = s->openMenu();
  ASSERT_EQ(menu->actions().size(), 2);
  // Entries are recognised by their data, which stays the same in every language, unlike their
  // text.
  EXPECT_EQ(menu->actions()[0]->data().toString(), "logoutCurrentDevice");
  EXPECT_EQ(menu->actions()[1]->data().toString(), "logoutToOtherDevices");
  // No dialog stands between this entry and the request: the session call goes out without a
  // confirmation, unlike the button on the devices screen.
  menu->actions()[1]->trigger();
  settleSessions();
  EXPECT_EQ(backend.requestsTo(api("/terminate-other-session")).size(), 1u);
  // This device isn't in the device-limit list, so ending the others empties it. The empty text
  // takes the rows' place, and 0 + 1 fits the limit of 1, so continue is enabled.
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(find("noDeviceIsConnected")->isVisibleTo(s));
  EXPECT_EQ(s->listBox()->height(), 125);
  EXPECT_FALSE(s->continueButton()->isHidden());
}

TEST_F(DeviceScreens, NothingSetShowsTheEmptyText) {
  // No list at all must look the same as an empty one, without the screen reading a missing value.
  arrange(ctx()).overflowDevices().reset();
  auto* s = show(new DevicesScreen(ctx()));
  EXPECT_TRUE(find("noDeviceIsConnected")->isVisibleTo(s));
  EXPECT_TRUE(s->logoutOthersButton()->isHidden());
}

TEST_F(DeviceScreens, Shots) {
  // Pictures are made on request only; an ordinary run skips the test instead of passing it
  // without a result.
  if (qEnvironmentVariableIsEmpty("ORVANTA_SCREENSHOT_DIR")) GTEST_SKIP() << "no picture folder";
  translateControllersForReal();
  for (const char* lang : {"en", "fa", "ar", "tr", "zh", "es"}) {
    setLanguage(lang);
    useDashboardList(
        {device("me", "DEMO-PC", "Windows 11", true), device("m1", "Anna's MacBook", "macOS 14")});
    show(new DevicesScreen(ctx()));
    shot(std::string("devices_two_") + lang);
    useLimit(2, {device("a", "Office PC", "Windows 10"), device("b", "Pixel 8", "Android 14")});
    show(new RestrictActiveDevicesScreen(ctx()));
    shot(std::string("device_limit_faded_") + lang);
    // Shrinks the list under the screen already showing: two others of two allowed is faded, one
    // other is enabled. useLimit announces the change, so no new screen is needed.
    useLimit(2, {device("a", "Office PC", "Windows 10")});
    drain();
    shot(std::string("device_limit_enabled_") + lang);
  }
}

}  // namespace
}  // namespace app

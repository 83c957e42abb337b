// The settings screen, its two sheets and the DNS screen with the real controllers.
#include "app/view/screens/settings/settings_screen.h"

#include <QTest>

#include "app/view/app_root.h"
#include "app/view/screens/settings/blurred_sheet.h"
#include "app/view/screens/settings/custom_list_tile.h"
#include "app/view/screens/settings/dns_screen.h"
#include "app/view/widgets/modal_route.h"
#include "app/view/widgets/square_check_box.h"
#include "tests/app/view/screens/settings/navigated_screens_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

class SettingsScreenTest : public test::NavigatedScreensFixture {
 protected:
  // Arranges the state in which all six rows show: child protection off, an Xray server selected
  // and preset "2" chosen. A test that needs something else changes it before opening the screen,
  // or changes it afterwards and calls notifyListeners().
  void SetUp() override {
    arrange(ctx()).dashboard() =
        dashboard(false, std::vector<Device>{device("d1", true), device("d2", false)});
    arrange(ctx()).selectedVpnService() = xrayServer("x1", "de.example");
    selectDns("2");
  }

  static Device device(const std::string& id, bool active) {
    Device d;
    d.id = id;
    d.deviceName = "PC " + id;
    d.deviceOs = "Windows";
    d.isActive = active;
    return d;
  }

  static LoginRp dashboard(std::optional<bool> childProtection,
                           std::optional<std::vector<Device>> devices) {
    User user;
    user.isChildProtectionEnabled = childProtection;
    user.devices = std::move(devices);
    Data data;
    data.user = user;
    LoginRp rp;
    rp.data = data;
    return rp;
  }

  // Registers the DNS screen next to the settings screen, so a click on the DNS row opens the real
  // one, and starts on settings.
  SettingsScreen* openSettings() {
    navigate({route<SettingsScreen>(routes::kSettings), route<DnsScreen>(routes::kDns)},
             routes::kSettings);
    return top<SettingsScreen>();
  }

  // Searches the whole window by object name. The result is null when no widget has that name or
  // when the one that has it is not a T.
  template <class T = CustomListTile>
  T* row(const char* name) {
    return window.findChild<T*>(name);
  }

  // The rows the user sees, in order.
  std::vector<std::string> visibleRows() {
    std::vector<std::string> names;
    auto* list = window.findChild<QWidget*>("settingsList");
    // isVisibleTo(list) tells whether a tile would show if the list did, so the answer does not
    // depend on the window being on screen. Tiles nested deeper than the list's direct children
    // are not counted.
    for (auto* tile : list->findChildren<CustomListTile*>(Qt::FindDirectChildrenOnly))
      if (tile->isVisibleTo(list)) names.push_back(tile->objectName().toStdString());
    return names;
  }

  // A dismissed sheet can stay in the widget tree until it is deleted, so it is skipped here. Null
  // therefore means that no sheet of this name is open, which is how the tests check that one has
  // closed.
  BlurredSheet* sheet(const char* name) {
    for (auto* s : window.findChildren<BlurredSheet*>(name))
      if (!s->isDismissed()) return s;
    return nullptr;
  }

  // ASSERT_TRUE returns from this helper only: a missing widget is recorded as a failure, but the
  // calling test goes on. Events caused by the click are drained, so callers can check the result
  // at once.
  void click(QWidget* w) {
    ASSERT_TRUE(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    drain();
  }
};

TEST_F(SettingsScreenTest, DnsRowRuleEachConditionAloneRemovesTheRow) {
  openSettings();
  const std::vector<std::string> six = {"settingsDevicesRow",     "settingsShareVpnRow",
                                        "settingsLanguageRow",    "settingsAdapterRow",
                                        "settingsDomainRulesRow", "settingsDnsRow"};
  EXPECT_EQ(visibleRows(), six);
  EXPECT_EQ(row("settingsDnsRow")->subtitle().toStdString(),
            ctx().get<Translations>().tr("blockAdultContent"));

  // The DNS row is last in the list, so dropping the last name gives what must remain when it is
  // hidden.
  const auto five = std::vector<std::string>(six.begin(), six.end() - 1);
  struct Case {
    const char* name;
    std::function<void()> apply;
  };
  // The lambdas only describe the changes; nothing is altered until the loop calls apply() on the
  // open screen.
  const Case cases[] = {
      {"child protection", [&] { arrange(ctx()).dashboard() = dashboard(true, std::nullopt); }},
      {"older Windows", [&] { ctx().get<StartValues>().isWindowsOlderThan10 = true; }},
      {"no server", [&] { arrange(ctx()).selectedVpnService().reset(); }},
      {"AmneziaWG", [&] { arrange(ctx()).selectedVpnService() = awgServer(); }},
      {"OpenVPN",
       [&] {
         auto server = xrayServer("o1", "nl.example");
         server.protocolType = ProtocolType::openvpn_protocol;
         arrange(ctx()).selectedVpnService() = server;
       }},
      {"ready to apply",
       [&] {
         auto server = xrayServer("r1", "fr.example");
         server.isReadyToApply = true;
         arrange(ctx()).selectedVpnService() = server;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.apply();
    // The values above are written directly, so the screen is told by hand. There is no drain
    // before the check: the rows must be right by the time this call returns.
    settings().notifyListeners();
    EXPECT_EQ(visibleRows(), five);
    // Back to the state where every condition holds.
    arrange(ctx()).dashboard() = dashboard(false, std::nullopt);
    // All three inputs are restored whichever one the case changed, so no case inherits from the
    // one before. The six rows are checked again to prove it.
    ctx().get<StartValues>().isWindowsOlderThan10 = false;
    arrange(ctx()).selectedVpnService() = xrayServer("x1", "de.example");
    settings().notifyListeners();
    EXPECT_EQ(visibleRows(), six);
  }
}

TEST_F(SettingsScreenTest, NothingStoredShowsTunnelAndNone) {
  // Replaces the "2" from SetUp before the screen is built; index 0 is the "none" preset.
  selectDns("0");
  openSettings();
  EXPECT_EQ(row("settingsAdapterRow")->subtitle(), ctx().get<Translations>().qtr("tunnel"));
  EXPECT_EQ(row("settingsDnsRow")->subtitle().toStdString(), ctx().get<Translations>().tr("none"));
}

TEST_F(SettingsScreenTest, DevicesRowHandsOverTheDashboardList) {
  openSettings();
  click(row("settingsDevicesRow"));
  EXPECT_EQ(navigator->currentRoute(), routes::kDevices);
  ASSERT_TRUE(account().overflowDevices());
  // The row copies over the device list alone; the token and the allowed count stay unset.
  EXPECT_EQ(account().overflowDevices()->devices, *arrange(ctx()).dashboard()->data->user->devices);
  EXPECT_FALSE(account().overflowDevices()->token);
  EXPECT_FALSE(account().overflowDevices()->allowedDeviceCount);
  // Back to settings first, so that the route checks below start from there and not from a devices
  // screen left open.
  navigator->back();
  drain();

  // An empty list: nothing happens.
  arrange(ctx()).overflowDevices().reset();
  arrange(ctx()).dashboard() = dashboard(false, std::vector<Device>{});
  click(row("settingsDevicesRow"));
  EXPECT_EQ(navigator->currentRoute(), routes::kSettings);
  // overflowDevices was cleared before the click, so a value here would mean that the empty list
  // had been handed over.
  EXPECT_FALSE(account().overflowDevices());
  // No list at all: nothing happens either.
  arrange(ctx()).dashboard() = dashboard(false, std::nullopt);
  click(row("settingsDevicesRow"));
  EXPECT_EQ(navigator->currentRoute(), routes::kSettings);

  // No dashboard: the screen opens with the list it already had.
  OverflowDevices earlier;
  // A device that no dashboard in this test contains, so the comparison at the end can only hold
  // if the earlier list was left alone.
  earlier.devices = {device("old", false)};
  arrange(ctx()).overflowDevices() = earlier;
  arrange(ctx()).dashboard().reset();
  click(row("settingsDevicesRow"));
  EXPECT_EQ(navigator->currentRoute(), routes::kDevices);
  EXPECT_EQ(account().overflowDevices(), earlier);
}

TEST_F(SettingsScreenTest, DomainRulesRowAwaitsTheScreensClose) {
  openSettings();
  auto* rules = row<CustomListTilePopupMenu>("settingsDomainRulesRow");
  ASSERT_TRUE(rules && rules->checkBox());
  EXPECT_FALSE(rules->checkBox()->ticked());
  int announced = 0;
  QObject::connect(&settings(), &SettingsController::changed, [&] { ++announced; });

  // A click on the checkbox opens the rule sets and does not flip it.
  click(rules->checkBox());
  EXPECT_EQ(navigator->currentRoute(), routes::kDomainRuleSet);
  EXPECT_FALSE(rules->checkBox()->ticked());
  // Neither the tick nor the stored switch may change: the click only navigates.
  EXPECT_FALSE(store().isDirectDomain());
  // The user turns the switch on there; the settings screen learns of it only on the return.
  store().setDirectDomain(true);
  drain();
  EXPECT_EQ(announced, 0);
  navigator->back();
  drain();
  // One announcement for the visit, made on the return. The second visit below brings the total to
  // 2.
  EXPECT_EQ(announced, 1);
  EXPECT_TRUE(rules->checkBox()->ticked());

  // The press on the row (pointer down) opens it too.
  QTest::mousePress(rules, Qt::LeftButton, {}, QPoint(10, rules->height() / 2));
  // No release was sent, so the row has to act on the press itself.
  drain();
  EXPECT_EQ(navigator->currentRoute(), routes::kDomainRuleSet);
  store().setDirectDomain(false);
  navigator->back();
  drain();
  EXPECT_EQ(announced, 2);
  EXPECT_FALSE(rules->checkBox()->ticked());
}

TEST_F(SettingsScreenTest, AdapterRowOpensOnPointerDown) {
  openSettings();
  auto* adapter = row("settingsAdapterRow");
  // Only a press, near the left end of the row and without a release, so a row that waited for a
  // full click would fail here.
  QTest::mousePress(adapter, Qt::LeftButton, {}, QPoint(10, adapter->height() / 2));
  drain();
  ASSERT_TRUE(sheet("adapterSheet"));
  // A tap outside the panel closes the sheet.
  QTest::mouseClick(sheet("adapterSheet")->route(), Qt::LeftButton, {}, QPoint(5, 5));
  drain();
  EXPECT_FALSE(sheet("adapterSheet"));
}

// The shell's onLocale hook runs in the middle of the language change and notes whether the sheet
// is already gone at that moment. Checking after the click alone could not tell which came first.
TEST_F(SettingsScreenTest, LanguageSheetClosesBeforeTheChange) {
  setLanguage("fa");
  openSettings();
  click(row("settingsLanguageRow"));
  auto* languages = sheet("languageSheet");
  ASSERT_TRUE(languages);
  std::vector<std::pair<std::string, bool>> rows;
  for (auto* tile : languages->findChildren<CheckListTile*>())
    rows.emplace_back(tile->label().toStdString(), tile->ticked());
  const std::vector<std::pair<std::string, bool>> expected = {
      {"English", false}, {"Español", false}, {"العربية", false},
      {"فارسی", true},    {"Türkçe", false},  {"中文", false}};
  EXPECT_EQ(rows, expected);
  // The same choice twice: the first round goes from fa to en, the second from en to en. The first
  // finds the sheet already open, the second has to open it again.
  for (const auto& [label, code] :
       {std::pair<const char*, std::string>{"language_en", "en"}, {"language_en", "en"}}) {
    // QPointer becomes null when the sheet is deleted, so the checks accept both a deleted sheet
    // and one that is dismissed but still exists.
    QPointer<BlurredSheet> open(sheet("languageSheet"));
    if (!open) {
      click(row("settingsLanguageRow"));
      open = sheet("languageSheet");
    }
    ASSERT_TRUE(open);
    bool closedFirst = false;
    shell->onLocale = [&] { closedFirst = !open || open->isDismissed(); };
    // Drops what earlier changes recorded, so the exact comparison below sees the calls of this
    // round only.
    shell->calls.clear();
    click(open->findChild<QWidget*>(label));
    EXPECT_TRUE(closedFirst);
    // The same language again still runs the whole change.
    EXPECT_EQ(shell->calls, (std::vector<std::string>{"locale:" + code, "navigation:" + code,
                                                      "fonts:" + code, "tray"}));
    EXPECT_EQ(store().getLanguage(), code);
    EXPECT_FALSE(sheet("languageSheet"));
  }
}

// Both halves take a note from inside the change, first when the controller announces it and then
// when the dialog shows, to prove that the sheet was gone by then.
TEST_F(SettingsScreenTest, AdapterSheetClosesBeforeTheChange) {
  openSettings();
  auto* adapter = row("settingsAdapterRow");
  // Opens the sheet with a press and returns a guarded pointer, which turns null if the sheet is
  // deleted while the test still holds it.
  auto open = [&] {
    QTest::mousePress(adapter, Qt::LeftButton, {}, QPoint(10, adapter->height() / 2));
    drain();
    return QPointer<BlurredSheet>(sheet("adapterSheet"));
  };
  // Idle: stored at once, and the sheet was gone when the controller announced it.
  auto first = open();
  ASSERT_TRUE(first);
  bool closedFirst = false;
  auto connection = QObject::connect(&settings(), &SettingsController::changed,
                                     [&] { closedFirst = !first || first->isDismissed(); });
  click(first->findChild<QWidget*>("adapter_proxy"));
  // The listener looks at the first sheet, which is closed by now. Left connected, it would set
  // closedFirst to true on any later announcement and spoil the second half.
  QObject::disconnect(connection);
  EXPECT_TRUE(closedFirst);
  EXPECT_EQ(store().getInterfaceAdapter(), InterfaceAdapterMode::PROXY);
  EXPECT_EQ(adapter->subtitle(), ctx().get<Translations>().qtr("proxy"));

  // Connecting: the same mode again still asks for the disconnect, after the sheet closed.
  arrange(ctx()).vpnStatus() = ReqStatus::LOADING;
  auto second = open();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->findChild<CheckListTile*>("adapter_proxy")->ticked());
  EXPECT_FALSE(second->findChild<CheckListTile*>("adapter_tunnel")->ticked());
  // Still true from the first half. Without the reset the check below would pass even if the
  // dialog never showed.
  closedFirst = false;
  dialogs->onShow = [&] { closedFirst = !second || second->isDismissed(); };
  click(second->findChild<QWidget*>("adapter_proxy"));
  EXPECT_TRUE(closedFirst);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0]->text,
            ctx().get<Translations>().tr("changeVpnMessage",
                                         {ctx().get<Translations>().tr("adapterInterfaceTitle")}));
  arrange(ctx()).vpnStatus() = ReqStatus::INITIAL;
}

TEST_F(SettingsScreenTest, DnsScreenSelection) {
  openSettings();
  click(row("settingsDnsRow"));
  auto* dns = top<DnsScreen>();
  ASSERT_TRUE(dns);
  // Looks the five rows up by name on each call, so the ticks are read as they are now and no tile
  // pointers are kept between clicks.
  auto ticks = [&] {
    std::vector<bool> out;
    for (int i = 0; i < 5; ++i)
      out.push_back(window.findChild<DnsCheckTile*>(QStringLiteral("dnsRow_%1").arg(i))->ticked());
    return out;
  };
  // Only the third row is ticked, index 2, as selected in SetUp.
  EXPECT_EQ(ticks(), (std::vector<bool>{false, false, true, false, false}));
  int settingsAnnounced = 0;
  std::vector<std::string> order;
  QObject::connect(&settings(), &SettingsController::changed, [&] {
    ++settingsAnnounced;
    order.push_back("settings");
  });

  click(window.findChild<QWidget*>("dnsRipple_4"));
  EXPECT_EQ(ticks(), (std::vector<bool>{false, false, false, false, true}));
  // The choice must reach both the value used by the running process and the store.
  EXPECT_EQ(ctx().get<ProcessValues>().selectedDns(), "4");
  EXPECT_EQ(store().getSelectedDns(), "4");
  // Exactly one entry: a single announcement for the click. The DNS screen stays open after it.
  EXPECT_EQ(order, (std::vector<std::string>{"settings"}));
  EXPECT_EQ(navigator->currentRoute(), routes::kDns);

  // The ticked row again: stored again, still announced.
  click(window.findChild<QWidget*>("dnsRipple_4"));
  EXPECT_EQ(settingsAnnounced, 2);
  // The checkbox selects like the row.
  click(window.findChild<DnsCheckTile*>("dnsRow_1")->findChild<SquareCheckBox*>());
  EXPECT_EQ(ticks(), (std::vector<bool>{false, true, false, false, false}));
  EXPECT_EQ(store().getSelectedDns(), "1");

  // The settings row must show the new preset after the return: "1" is stored, so its subtitle is
  // the second title.
  navigator->back();
  drain();
  EXPECT_EQ(row("settingsDnsRow")->subtitle().toStdString(),
            ctx().get<Translations>().tr("blockMalware"));
}

}  // namespace
}  // namespace app

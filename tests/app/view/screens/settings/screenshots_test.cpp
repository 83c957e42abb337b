// Renders the screens of this folder in the six languages when ORVANTA_SCREENSHOT_DIR is set.
#include <QTest>

#include "app/data/storage/read_effects.h"
#include "app/view/screens/about/about_screen.h"
#include "app/view/screens/plans/plan_screen.h"
#include "app/view/screens/plans/plans_data_table.h"
#include "app/view/screens/settings/blurred_sheet.h"
#include "app/view/screens/settings/custom_list_tile.h"
#include "app/view/screens/settings/dns_screen.h"
#include "app/view/screens/settings/settings_screen.h"
#include "app/view/screens/update/update_screen.h"
#include "app/view/widgets/modal_route.h"
#include "tests/app/view/screens/settings/navigated_screens_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

class Screenshots : public test::NavigatedScreensFixture {
 protected:
  // Clicks the named widget 10 pixels from its left edge at half height, so a row 48 high is hit
  // at (10, 24). A missing widget fails the test but leaves only this helper; the test body
  // carries on.
  void press(const char* name) {
    auto* w = window.findChild<QWidget*>(name);
    ASSERT_TRUE(w);
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(10, w->height() / 2));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(10, w->height() / 2));
    drain();
  }
};

TEST_F(Screenshots, SixLanguages) {
  // Checked before anything is built, so an ordinary test run skips the whole rendering.
  if (qEnvironmentVariableIsEmpty("ORVANTA_SCREENSHOT_DIR")) GTEST_SKIP() << "no screenshot folder";
  ModelReading env = modelReading(ctx());
  for (const char* language : {"en", "fa", "ar", "tr", "zh", "es"}) {
    setLanguage(language);
    // Set before any screen is built in this pass. The plans vary the number forms: whole,
    // fractional and absent traffic amounts, and prices with two, one or no decimals. Unit texts
    // exist for "en" and "fa" alone, so the other four languages find no entry of their own.
    arrange(ctx()).dashboard() = LoginRp::fromJson(json::parse(R"({"data": {
      "User": {"name": "u", "is_child_protection_enabled": false},
      "activePlan": {"traffic_amount_unit_translations": {"en": "GB", "fa": "گیگابایت"},
                     "price_unit_title_bar_translations": {"en": "USD", "fa": "تومان"}},
      "Plans": [
        {"user_count": 1, "traffic_amount": 20, "period": 30, "price": "9.90",
         "period_unit_translations": {"en": "days", "fa": "روز"}},
        {"user_count": 1, "traffic_amount": 50.0, "period": 90, "price": "24.0",
         "period_unit_translations": {"en": "days", "fa": "روز"}},
        {"user_count": 1, "period": 365, "price": "150000.0",
         "period_unit_translations": {"en": "days", "fa": "روز"}},
        {"user_count": 2, "traffic_amount": 2.5, "period": 1, "price": "12",
         "period_unit_translations": {"en": "month", "fa": "ماه"}}],
      "appData": [{"name": "Account renewal", "value": "https://pay.test/r"}]}})"),
                                                   env);
    arrange(ctx()).selectedVpnService() = xrayServer("x1", "de.example");
    selectDns("1");
    // The real DNS screen is listed next to the settings because the DNS row is pressed further
    // down and its picture is taken.
    navigate({route<SettingsScreen>(routes::kSettings), route<DnsScreen>(routes::kDns)},
             routes::kSettings);
    shoot("settings_six_rows");
    arrange(ctx()).selectedVpnService() = awgServer();
    // The settings screen is already open, so listeners are told about the changed server before
    // the picture is taken.
    settings().notifyListeners();
    shoot("settings_five_rows");
    arrange(ctx()).selectedVpnService() = xrayServer("x1", "de.example");
    settings().notifyListeners();
    press("settingsLanguageRow");
    shoot("language_sheet");
    // Clicks the route behind the sheet near its top left corner, away from the sheet's content,
    // to dismiss it. The drain that follows lets this finish before the next row is pressed.
    QTest::mouseClick(window.findChild<BlurredSheet*>("languageSheet")->route(), Qt::LeftButton, {},
                      QPoint(5, 5));
    drain();
    press("settingsAdapterRow");
    shoot("adapter_sheet");
    QTest::mouseClick(window.findChild<BlurredSheet*>("adapterSheet")->route(), Qt::LeftButton, {},
                      QPoint(5, 5));
    drain();
    press("settingsDnsRow");
    shoot("dns");

    arrange(ctx()).availableUpdate() = AppUpdateRp::fromJson(json::parse(
        R"({"data": {"version": "2.7.0", "is_optional": 1, "description": "Faster connects/nA new server list/nFixes for the hotspot sharing on some adapters that could not start it after a restart of the computer and of the adapter", "direct_url": "https://d.test/x.exe", "store_url": "https://s.test/app"}})"));
    // The update is stored first because navigate() builds the screen anew; the second update
    // below needs its own navigate() call for the same reason.
    navigate({route<UpdateScreen>(routes::kUpdate)}, routes::kUpdate);
    shoot("update_optional");
    arrange(ctx()).availableUpdate() = AppUpdateRp::fromJson(json::parse(
        R"({"data": {"version": "3.0.0", "is_optional": true, "description": "A new tunnel engine/nRequired for the new servers", "direct_url": "https://d.test/x.exe"}})"));
    navigate({route<UpdateScreen>(routes::kUpdate)}, routes::kUpdate);
    shoot("update_forced");

    navigate({route<PlanScreen>(routes::kPlan)}, routes::kPlan);
    // Indexes start at 0, so this selects the second item of the first table. Both must exist,
    // which rests on the plans set at the start of the pass.
    QTest::mouseClick(top<PlanScreen>()->tables()[0]->items()[1], Qt::LeftButton);
    shoot("plans_selection");

    // This screen stays open while the next pass switches the language; the first navigate() of
    // that pass deletes it.
    navigate({route<AboutScreen>(routes::kAbout)}, routes::kAbout);
    shoot("about");
  }
}

}  // namespace
}  // namespace app

// The plan screen over the dashboard that the connection controller holds.
#include "app/view/screens/plans/plan_screen.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include "app/data/storage/read_effects.h"
#include "app/view/screens/plans/plans_data_table.h"
#include "app/view/widgets/inverse_elevated_button.h"
#include "tests/app/view/screens/settings/navigated_screens_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

// Drives the plan screen with simulated clicks over a dashboard parsed from JSON and checks its
// tabs, row texts, row ticks and payment button. Each test fills the dashboard before it opens the
// screen, because the tabs and rows are read straight after opening. The selection is one row
// index shared by the tables of all tabs, so a click in one table is also checked in the others.
class PlanScreenTest : public test::NavigatedScreensFixture {
 protected:
  // Plans with user counts 3, 1, 2 and 1, in this dashboard order.
  void setDashboard(bool renewal) {
    // The traffic amount comes as a number, as a string ("2.5") and, for p2, not at all, so the
    // rows cover each of these inputs.
    const char* text = R"({"data": {
      "activePlan": {"traffic_amount_unit_translations": {"en": "GB", "fa": "گیگ"},
                     "price_unit_title_bar_translations": {"en": "USD", "fa": "تومان"}},
      "Plans": [
        {"id": "p3", "user_count": 3, "traffic_amount": 100, "period": 90, "price": "30.0",
         "period_unit_translations": {"en": "days", "fa": "روز"}},
        {"id": "p1a", "user_count": 1, "traffic_amount": "2.5", "period": 30, "price": "9.90",
         "period_unit_translations": {"en": "days", "fa": "روز"}},
        {"id": "p2", "user_count": 2, "period": 30, "price": "150000.0",
         "period_unit_translations": {"en": "days", "fa": "روز"}},
        {"id": "p1b", "user_count": 1, "traffic_amount": 50, "period": 1, "price": "12",
         "period_unit_translations": {"en": "month", "fa": "ماه"}}],
      "appData": [%RENEW%]}})";
    std::string document = text;
    // The 7 is the length of the marker. Without renewal it is replaced by nothing, which leaves
    // appData an empty but valid array.
    document.replace(
        document.find("%RENEW%"), 7,
        renewal ? R"({"name": "Account renewal", "value": "https://pay.test/r"})" : "");
    ModelReading reading = modelReading(ctx());
    arrange(ctx()).dashboard() = LoginRp::fromJson(json::parse(document), reading);
    applyReadEffects(ctx(), reading.effects);
  }
  PlanScreen* open() {
    navigate({route<PlanScreen>(routes::kPlan)}, routes::kPlan);
    return top<PlanScreen>();
  }
  // One entry per row in row order: {false, true} means that only the second row is ticked.
  static std::vector<bool> ticks(const PlansDataTable* table) {
    std::vector<bool> out;
    for (auto* item : table->items()) out.push_back(item->isSelected());
    return out;
  }
};

TEST_F(PlanScreenTest, TabsByUserCountAndOneIndexAcrossTabs) {
  setDashboard(true);
  auto* screen = open();
  ASSERT_TRUE(screen);
  auto* tabs = screen->tabBar();
  // User counts 3, 1, 2 and 1 give three tabs, sorted by count and not in dashboard order.
  ASSERT_EQ(tabs->count(), 3);
  const auto& tr = ctx().get<Translations>();
  EXPECT_EQ(tabs->tabText(0).toStdString(), tr.plural("planTabBarTitle", 1));
  EXPECT_EQ(tabs->tabText(1).toStdString(), tr.plural("planTabBarTitle", 2));
  EXPECT_EQ(tabs->tabText(2).toStdString(), tr.plural("planTabBarTitle", 3));
  EXPECT_EQ(tabs->currentIndex(), 0);
  ASSERT_EQ(screen->tables().size(), 3u);
  // The first tab lists the two one-user plans in dashboard order.
  const auto& first = screen->tables()[0]->items();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0]->cellTexts(), (QStringList{"2.5", "30 days", "9.90"}));
  EXPECT_EQ(first[1]->cellTexts(), (QStringList{"50", "1 month", "12"}));
  // Without a traffic amount the cell shows the "ultimate" text, and the price "150000.0" loses
  // its ".0".
  EXPECT_EQ(screen->tables()[1]->items()[0]->cellTexts(),
            (QStringList{tr.qtr("ultimate"), "30 days", "150000"}));

  // -1 means that no row is selected; the button stays hidden although a renewal address is there.
  EXPECT_EQ(screen->selectedIndex(), -1);
  EXPECT_FALSE(screen->paymentButton()->isVisible());
  QTest::mouseClick(first[1], Qt::LeftButton);
  drain();
  EXPECT_EQ(screen->selectedIndex(), 1);
  EXPECT_EQ(ticks(screen->tables()[0]), (std::vector<bool>{false, true}));
  // The second tab has a single row, so index 1 ticks nothing in it.
  EXPECT_EQ(ticks(screen->tables()[1]), (std::vector<bool>{false}));
  EXPECT_TRUE(screen->paymentButton()->isVisible());

  // Another tab with no second row keeps the selection and the payment button.
  tabs->setCurrentIndex(2);
  drain();
  EXPECT_EQ(screen->pages()->currentIndex(), 2);
  EXPECT_TRUE(screen->paymentButton()->isVisible());
  // Ticking the first row of the third tab marks the first row everywhere.
  QTest::mouseClick(screen->tables()[2]->items()[0], Qt::LeftButton);
  EXPECT_EQ(ticks(screen->tables()[0]), (std::vector<bool>{true, false}));
  EXPECT_EQ(ticks(screen->tables()[1]), (std::vector<bool>{true}));
  // The ticked row again keeps it.
  QTest::mouseClick(screen->tables()[2]->items()[0], Qt::LeftButton);
  // A second click does not toggle the row off: the index stays 0 and does not return to -1.
  EXPECT_EQ(screen->selectedIndex(), 0);

  QTest::mouseClick(screen->paymentButton(), Qt::LeftButton);
  // The whole list is compared, so one click must open exactly one address.
  EXPECT_EQ(opened, std::vector<std::string>{"https://pay.test/r"});
}

TEST_F(PlanScreenTest, NoRenewalAddressNoPaymentButton) {
  setDashboard(false);
  auto* screen = open();
  QTest::mouseClick(screen->tables()[0]->items()[0], Qt::LeftButton);
  EXPECT_EQ(screen->selectedIndex(), 0);
  // A selected row alone is not enough: the button also needs the renewal entry in appData.
  EXPECT_FALSE(screen->paymentButton()->isVisible());
}

TEST_F(PlanScreenTest, PersianDigits) {
  // The language is set first, so that the dashboard is read and the screen built under it.
  setLanguage("fa");
  setDashboard(true);
  auto* screen = open();
  EXPECT_EQ(screen->tables()[0]->items()[0]->cellTexts(), (QStringList{"۲٫۵", "۳۰ روز", "۹٫۹۰"}));
  EXPECT_EQ(screen->tabBar()->tabText(1).toStdString(),
            ctx().get<Translations>().plural("planTabBarTitle", 2));
  // The check above takes both sides from the same translations, so the Persian digit two is
  // looked for separately.
  EXPECT_NE(screen->tabBar()->tabText(1).indexOf(QChar(0x06F2)), -1);  // "۲"
  QTest::mouseClick(screen->tables()[0]->items()[0], Qt::LeftButton);
}

}  // namespace
}  // namespace app

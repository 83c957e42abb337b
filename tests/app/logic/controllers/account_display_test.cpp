/*
 * Checks the account page's values: version comparison, plan groups, unseen notices, and the
 * texts, gauges and banners drawn from plans and data. The first tests call free functions with
 * small hand-made values. The rest use a fixture whose display reads the store, and they change
 * the stored language between calls to see the texts follow it. Many cases are about absent data,
 * such as null pointers, missing translations and zero amounts, which must give a plain fallback.
 */
#include "app/logic/controllers/account_display.h"

#include <gtest/gtest.h>

#include "tests/app/logic/logic_fixture.h"

namespace app::test {
namespace {

// Parts compare as numbers, so 2.10.0 is newer than 2.9.5. "2.7" against "2.6.3" is not newer, as
// the part counts differ, and neither is a version with a part that is no number.
TEST(IsNewerVersion, ComparesPartByPartOnlyWithEqualPartCounts) {
  struct Case {
    const char* offered;
    const char* running;
    bool newer;
  };
  for (const Case& c :
       {Case{"2.10.0", "2.9.5", true}, Case{"2.6.3", "2.6.3", false}, Case{"2.7", "2.6.3", false},
        Case{"2.6.2", "2.6.3", false}, Case{"3.0.0", "2.99.99", true},
        Case{"2.5.10", "2.5.9", true}, Case{"2.x.0", "2.1.0", false}, Case{"", "", false}})
    EXPECT_EQ(isNewerVersion(c.offered, c.running), c.newer) << c.offered << " vs " << c.running;
}

Plans plan(const char* id, std::optional<std::int64_t> users) {
  Plans p;
  p.id = id;
  p.userCount = users;
  return p;
}

TEST(GroupPlansByUserCount, AscendingGroupsKeepDashboardOrder) {
  // Plan "e" has no user count and falls into no group. "a" and "c" share the count 3 and keep the
  // order they came in.
  const auto groups = groupPlansByUserCount(
      {plan("a", 3), plan("b", 1), plan("c", 3), plan("d", 2), plan("e", std::nullopt)});
  std::vector<std::int64_t> keys;
  for (const auto& [users, list] : groups) keys.push_back(users);
  EXPECT_EQ(keys, (std::vector<std::int64_t>{1, 2, 3}));
  ASSERT_EQ(groups.at(3).size(), 2u);
  EXPECT_EQ(groups.at(3)[0].id, "a");
  EXPECT_EQ(groups.at(3)[1].id, "c");
}

InAppNotification notice(const char* id) { return {id, std::string("title"), std::nullopt}; }

// The received string is both result and input: "7,8" from the first call is passed to the second,
// which shows only 9 and returns "7,8,9".
TEST(UnseenNotices, ShowsEachIdOnceAndAppendsTheNewOnes) {
  auto first = unseenNotices({notice("7"), notice("8")}, "");
  ASSERT_EQ(first.notices.size(), 2u);
  EXPECT_EQ(first.received, "7,8");
  auto again = unseenNotices({notice("7"), notice("8"), notice("9")}, first.received);
  ASSERT_EQ(again.notices.size(), 1u);
  EXPECT_EQ(again.notices[0].id, "9");
  EXPECT_EQ(again.received, "7,8,9");
  // One stored id without a comma; "1" is not a prefix match of "17".
  EXPECT_EQ(unseenNotices({notice("1"), notice("17")}, "17").received, "17,1");
}

class AccountDisplayTest : public LogicFixture {
 protected:
  // One display serves a whole test, so it has to follow a language that is stored after it was
  // built.
  AccountDisplay display{store(), ctx().get<UtilServices>()};

  // Amounts are Json because they may come as numbers, strings or null. The unlimited flag is
  // cleared, since an unlimited plan shows a full gauge whatever its amounts are.
  static ActivePlan limited(Json amount, Json used) {
    ActivePlan p;
    p.planTrafficAmount = std::move(amount);
    p.fullUsedAmount = std::move(used);
    p.isPlanTrafficAmountUnlimited = false;
    p.trafficAmountUnitTranslations = Json{{"en", "GB"}, {"fa", "گیگ"}};
    return p;
  }
};

TEST_F(AccountDisplayTest, TrafficTextsAndGauge) {
  store().setLanguage("en");
  ActivePlan p = limited(50, 12.5);
  p.totalRemainingTraffic = Json("37.5");
  EXPECT_EQ(AccountDisplay::totalTrafficAmount(&p), "50");
  // Despite its name, this gives the remaining traffic when the plan has it, and falls back to the
  // used amount, 12.5, only when that is missing.
  EXPECT_EQ(AccountDisplay::usedTrafficStr(&p), "37.5");
  p.totalRemainingTraffic.reset();
  EXPECT_EQ(AccountDisplay::usedTrafficStr(&p), "12.5");
  // 12.5 of 50 used is 25 percent.
  EXPECT_DOUBLE_EQ(AccountDisplay::calculateTrafficProgress(&p), 25);

  store().setLanguage("fa");
  // The amount of 50 is still set, but the flag wins: the total becomes empty and the gauge full.
  p.isPlanTrafficAmountUnlimited = true;
  EXPECT_EQ(AccountDisplay::totalTrafficAmount(&p), "");
  EXPECT_EQ(display.getTrafficUnit(&p), "گیگ");
  EXPECT_DOUBLE_EQ(AccountDisplay::calculateTrafficProgress(&p), 100);

  // A plan with no traffic amount gives an empty gauge, not a division by zero.
  for (const Json& amount : {Json(0), Json("0"), Json(nullptr)}) {
    ActivePlan zero = limited(amount, 3);
    EXPECT_DOUBLE_EQ(AccountDisplay::calculateTrafficProgress(&zero), 0) << amount.dump();
  }
}

TEST_F(AccountDisplayTest, DayTextsAndGauge) {
  ActivePlan p;
  p.createdAt = DateTime::parseIso("2026-01-01T00:00:00Z");
  p.expireDate = DateTime::parseIso("2026-01-31T00:00:00Z");
  p.totalRemainingDays = Json(20);
  // From 1 to 31 January is 30 whole days.
  EXPECT_EQ(AccountDisplay::totalDays(&p), 30);
  EXPECT_EQ(AccountDisplay::usedDaysStr(&p), "20");
  const QDateTime tenDaysIn = QDateTime(QDate(2026, 1, 11), QTime(13, 0), Qt::UTC);
  // At 13:00 on the 11th, 10 days and 13 hours have passed, but only whole days count: 10 / 30 *
  // 100 is about 33.3.
  EXPECT_DOUBLE_EQ(AccountDisplay::calculateDateProgress(&p, tenDaysIn), 10.0 / 30 * 100);
  EXPECT_DOUBLE_EQ(AccountDisplay::calculateDateProgress(nullptr, tenDaysIn), 0);

  // A plan shorter than one whole day.
  p.expireDate = DateTime::parseIso("2026-01-01T20:00:00Z");
  // Twenty hours make zero whole days, so the gauge stays at 0 instead of dividing by that length.
  EXPECT_DOUBLE_EQ(AccountDisplay::calculateDateProgress(&p, tenDaysIn), 0);
}

TEST_F(AccountDisplayTest, TitlesUnitsBannersAndRenewalSwitch) {
  const Json titles = {{"fa", "طلایی"}, {"en", "Gold"}, {"ar", "ذهبي"}};
  store().setLanguage("ar");
  EXPECT_EQ(display.getCurrentActivePlanTitle(titles), "Gold");  // only fa has its own title
  store().setLanguage("fa");
  EXPECT_EQ(display.getCurrentActivePlanTitle(titles), "طلایی");
  EXPECT_EQ(display.getCurrentActivePlanTitle(std::nullopt), "");

  Plans plan;
  plan.periodUnitTranslations = Json{{"en", "month"}};
  EXPECT_EQ(display.getPlanPeriodUnit(plan), "month");  // no "fa" entry: English

  Data data;
  // Two entries share the name "Banner File"; the later one, b.png, is the one shown.
  data.appData = std::vector<AppData>{
      {"Banner File", "a.png", {}}, {"Banner Link", "x", {}}, {"Banner File", "b.png", {}}};
  EXPECT_EQ(AccountDisplay::bannerImage(&data), "b.png");
  EXPECT_EQ(AccountDisplay::bannerOpenLink(&data), "x");
  EXPECT_EQ(AccountDisplay::bannerImage(nullptr), std::nullopt);

  // An entry with the "(web)" suffix and no value does not show the plans; adding one with the
  // plain name and the value "1" does.
  data.metaData = std::vector<AppData>{{"Show Account Renewal Page (web)", std::nullopt, {}}};
  EXPECT_FALSE(AccountDisplay::showPlans(&data));
  data.metaData->push_back({"Show Account Renewal Page", "1", {}});
  EXPECT_TRUE(AccountDisplay::showPlans(&data));
}

}  // namespace
}  // namespace app::test

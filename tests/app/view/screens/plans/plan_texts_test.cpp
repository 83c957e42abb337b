// The plan screen's texts: the cells, in English and Persian digits.
#include "app/view/screens/plans/plan_texts.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Checks the texts of a plan's cells and of a column header against fixed strings in several
// languages. The helper sets just the three fields that the cells read and leaves the others at
// their defaults.
Plans plan(std::optional<double> traffic, std::optional<std::int64_t> period,
           std::optional<std::string> price) {
  Plans p;
  p.trafficAmount = traffic;
  p.period = period;
  p.price = std::move(price);
  return p;
}

TEST(PlanTexts, Cells) {
  // Without an amount the given text is shown unchanged; with one, as in the "u" rows, it is
  // ignored.
  EXPECT_EQ(planTrafficText(plan(std::nullopt, 30, "10"), "Unlimited", "en"), "Unlimited");
  EXPECT_EQ(planTrafficText(plan(std::nullopt, 30, "10"), "نامحدود", "fa"), "نامحدود");
  EXPECT_EQ(planTrafficText(plan(50, 30, "10"), "u", "en"), "50");
  EXPECT_EQ(planTrafficText(plan(2.5, 30, "10"), "u", "en"), "2.5");
  EXPECT_EQ(planTrafficText(plan(50, 30, "10"), "u", "fa"), "۵۰");
  EXPECT_EQ(planTrafficText(plan(2.5, 30, "10"), "u", "fa"), "۲٫۵");
  // Arabic digits are other characters than the Persian ones: two is U+0662 here and U+06F2 there.
  EXPECT_EQ(planTrafficText(plan(2.5, 30, "10"), "u", "ar"), "٢٫٥");
  EXPECT_EQ(planTrafficText(plan(0.1, 30, "10"), "u", "en"), "0.1");

  EXPECT_EQ(planTimeText(plan(1, 30, "1"), "days", "en"), "30 days");
  EXPECT_EQ(planTimeText(plan(1, 30, "1"), "روز", "fa"), "۳۰ روز");

  // A trailing ".0" is cut, but "9.90" and "12.50" keep their zeros, and an empty price stays
  // empty.
  const std::pair<const char*, const char*> prices[] = {
      {"150000.0", "150000"}, {"9.90", "9.90"}, {"30", "30"}, {"12.50", "12.50"}, {"", ""}};
  for (const auto& [price, shown] : prices)
    EXPECT_EQ(planPriceText(plan(1, 1, price), "en"), shown) << price;
  EXPECT_EQ(planPriceText(plan(1, 1, "150000.0"), "fa"), "۱۵۰۰۰۰");
  EXPECT_EQ(planPriceText(plan(1, 1, "9.90"), "fa"), "۹٫۹۰");

  EXPECT_EQ(planHeaderText("Traffic", "GB"), "Traffic (GB)");
}

}  // namespace
}  // namespace app

/*
 * Checks the decisions taken at start from plain values: whether a stored version clears the
 * caches, which name applies, and how large the window is. The version and name cases show that
 * blanks count: neither function trims its input, so a single space is a name.
 */
#include "app/view/start/start_gates.h"

#include <gtest/gtest.h>

#include "app/logic/utils/desktop_screen_size.h"
#include "app/view/platform/qt_desktop_services.h"

namespace app {
namespace {

TEST(CacheGate, OnlyTheExactVersionKeepsTheCaches) {
  const std::vector<std::pair<std::string, bool>> cases = {{"2.4.0", false}, {"", true},
                                                           {"2.4.0 ", true}, {"2.3.9", true},
                                                           {" 2.4.0", true}, {"2.4", true}};
  for (const auto& [stored, clears] : cases)
    EXPECT_EQ(cacheNeedsClearing(stored), clears) << "\"" << stored << "\"";
}

TEST(NameGate, AnEmptyStoredNameKeepsTheCurrentOne) {
  EXPECT_EQ(appNameAfterGate("", "Orvanta"), "Orvanta");
  EXPECT_EQ(appNameAfterGate("Server name", "Orvanta"), "Server name");
  EXPECT_EQ(appNameAfterGate(" ", "Orvanta"), " ");
}

TEST(WindowSizeFeed, TheLogicalHeightOfTheScreen) {
  struct Case {
    const char* name;
    std::optional<int> pixels;
    double ratio;
    QSizeF size;
  };
  const std::vector<Case> cases = {
      {"785 high", 785, 1.0, {400, 760}},
      {"784 high", 784, 1.0, {400, 724}},
      {"unreadable", std::nullopt, 1.0, {360, 690}},
      // 1080 pixels at 150 %: 720 logical, so the window fits the screen.
      {"1080 pixels at 150 %", 1080, 1.5, {400, 660}},
      {"1440 pixels at 125 %", 1440, 1.25, {400, 760}},
      {"no ratio", 1080, 0, {360, 690}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The two functions are tested as a chain. 1440 / 1.25 gives 1152 logical pixels, above the
    // step between 784 and 785, hence 760 high. A ratio of 0 ends in the same size as an
    // unreadable height.
    EXPECT_EQ(DesktopScreenSize::windowSizeFor(logicalHeightFor(c.pixels, c.ratio)), c.size);
  }
}

}  // namespace
}  // namespace app

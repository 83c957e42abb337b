/*
 * Checks how the desktop window's size follows from the screen's height, first as a plain
 * calculation and then through an object that asks a replaceable source and falls back to 360 by
 * 690 when the source is unset or throws.
 */
#include "app/logic/utils/desktop_screen_size.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace app {
namespace {

TEST(DesktopScreenSize, WindowSizeTable) {
  // Up to 784 the window is 60 lower than the screen: 784 gives 724. At 785 it is already the full
  // 760 and not 725, so the limit is a step.
  const std::vector<std::pair<std::optional<double>, QSizeF>> cases = {
      {1080, {400, 760}},
      {785, {400, 760}},
      {784, {400, 724}},
      {768, {400, 708}},
      {720, {400, 660}},
      {std::nullopt, {360, 690}},
      // A screen of 60 or less would leave no height.
      {61, {400, 1}},
      {60, {360, 690}},
      {0, {360, 690}},
      {-200, {360, 690}},
  };
  for (const auto& [height, size] : cases) {
    SCOPED_TRACE(height ? std::to_string(*height) : "unreadable");
    EXPECT_EQ(DesktopScreenSize::windowSizeFor(height), size);
  }
}

TEST(DesktopScreenSize, TheHeightComesFromItsSource) {
  DesktopScreenSize screen;
  EXPECT_EQ(QCoro::waitFor(screen.desktopScreenSize()), QSizeF(360, 690));  // no source yet
  screen.desktopHeight = [] { return std::optional<double>(768); };
  EXPECT_EQ(QCoro::waitFor(screen.desktopScreenSize()), QSizeF(400, 708));
  // The exception must stay inside desktopScreenSize and count as an unreadable height.
  screen.desktopHeight = []() -> std::optional<double> { throw std::runtime_error("no screen"); };
  EXPECT_EQ(QCoro::waitFor(screen.desktopScreenSize()), QSizeF(360, 690));
}

}  // namespace
}  // namespace app

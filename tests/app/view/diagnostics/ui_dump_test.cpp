// The view dump's "shown" part under the loading overlay: what the overlay draws over is not seen,
// also while it shrinks away and already lets input through.
#include "app/view/diagnostics/ui_dump.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "app/view/widgets/loading_overlay.h"
#include "tests/app/view/widgets/kit_fixture.h"

namespace app {
namespace {

class UiDumpTest : public test::KitFixture {
 protected:
  // The <shown> field of the dump's line for a named view; empty when there is no line.
  static QString shownOf(const QString& name) {
    for (const QString& line : UiDump::snapshot().split(QLatin1Char('\n'))) {
      const QStringList fields = line.split(QLatin1Char('\t'));
      if (fields.size() == 5 && fields[0] == name) return fields[4];
    }
    return {};
  }
};

TEST_F(UiDumpTest, WhatTheLoadingOverlayCoversIsNotSeenUntilItHides) {
  auto* text = new QLabel(QStringLiteral("under"), navigator->currentScreen());
  text->setObjectName(QStringLiteral("underText"));
  text->setGeometry(navigator->currentScreen()->rect());
  text->show();
  processEvents();
  EXPECT_NE(shownOf("underText"), "-");
  // A class without its own meta-object: found by name.
  auto* overlay =
      dynamic_cast<LoadingOverlay*>(root->findChild<QWidget*>(QStringLiteral("loadingOverlay")));
  ASSERT_TRUE(overlay);

  struct Step {
    const char* name;
    std::function<void()> act;
    bool overlayShown;
  } steps[] = {
      {"shown", [&] { overlay->showLoading(); }, true},
      // Dismissed: input passes at once, the mask and box shrink away before it hides.
      {"shrinking", [&] { overlay->dismissLoading(); }, true},
      {"hidden", [&] { overlay->hide(); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    processEvents();
    EXPECT_EQ(overlay->isVisible(), step.overlayShown);
    EXPECT_EQ(shownOf("underText") == "-", step.overlayShown);
    if (step.overlayShown) {
      EXPECT_NE(shownOf("loadingOverlay"), "-");
    }
  }
}

}  // namespace
}  // namespace app

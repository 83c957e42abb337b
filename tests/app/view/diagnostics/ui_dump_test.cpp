// The view dump's "shown" part under the loading overlay: what the overlay draws over is not seen,
// also while it shrinks away and already lets input through. The extent of a text as its font
// lays it out, the texts views draw themselves, and the views toasts keep clear of.
#include "app/view/diagnostics/ui_dump.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>

#include "app/view/widgets/dialog_buttons.h"
#include "app/view/widgets/glyph_picture.h"
#include "app/view/widgets/loading_overlay.h"
#include "app/view/widgets/toast_host.h"
#include "tests/app/view/widgets/kit_fixture.h"
#include "tests/support/event_loop.h"

namespace app {
namespace {

class UiDumpTest : public test::KitFixture {
 protected:
  // The <shown> field of the dump's line for a named view; empty when there is no line.
  static QString shownOf(const QString& name) { return fieldsOf(name).value(4); }

  // The fields of the dump's line for a named view; empty when there is no line.
  static QStringList fieldsOf(const QString& name) {
    for (const QString& line : UiDump::snapshot().split(QLatin1Char('\n'))) {
      const QStringList fields = line.split(QLatin1Char('\t'));
      if (fields.size() >= 5 && fields[0] == name) return fields;
    }
    return {};
  }

  static QRect rectOf(const QString& field) {
    const QStringList v = field.split(QLatin1Char(','));
    return v.size() == 4 ? QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt()) : QRect();
  }
};

TEST_F(UiDumpTest, ATextsExtentLeavesItsBoxOnlyWhenItDoesNotFit) {
  struct Case {
    const char* name;
    QSize box;
    int pixelSize;
    bool wrap;
    bool fits;
  } cases[] = {
      {"roomy", {300, 40}, 16, false, true},     {"narrow", {30, 40}, 16, false, false},
      {"low", {300, 8}, 16, false, false},       {"wrapped", {80, 200}, 16, true, true},
      {"wrappedLow", {80, 20}, 16, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* label = new QLabel(QStringLiteral("A heading of some words"), navigator->currentScreen());
    label->setObjectName(QString::fromLatin1(c.name));
    QFont font = label->font();
    font.setPixelSize(c.pixelSize);
    label->setFont(font);
    label->setWordWrap(c.wrap);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(QRect(QPoint(10, 10), c.box));
    label->show();
    processEvents();
    const QStringList fields = fieldsOf(QString::fromLatin1(c.name));
    ASSERT_EQ(fields.size(), 7);
    const QRect box = rectOf(fields[1]);
    const QRect extent = rectOf(fields[5]);
    ASSERT_FALSE(extent.isNull());
    EXPECT_EQ(box.contains(extent), c.fits) << fields.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(fields[6], QStringLiteral("%1,%2").arg(c.pixelSize).arg(font.weight()));
    delete label;
  }
}

// A figure that grows (a traffic value from "0" to "250") is dumped in the box its layout gives
// it, even where the dump's timer comes before the layout asked for by the new text.
TEST_F(UiDumpTest, ATextJustChangedIsDumpedInItsNewBox) {
  auto* row = new QWidget(navigator->currentScreen());
  auto* layout = new QHBoxLayout(row);
  auto* figure = new QLabel(QStringLiteral("0"), row);
  figure->setObjectName(QStringLiteral("figure"));
  layout->addWidget(figure);
  layout->addStretch(1);
  row->setGeometry(10, 10, 300, 40);
  row->show();
  processEvents();
  figure->setText(QStringLiteral("250 and more"));
  const QStringList fields = fieldsOf(QStringLiteral("figure"));
  ASSERT_EQ(fields.size(), 7);
  EXPECT_TRUE(rectOf(fields[1]).contains(rectOf(fields[5])))
      << fields.join(QLatin1Char(' ')).toStdString();
  delete row;
}

TEST_F(UiDumpTest, ATextHoldingPlaceholdersIsWrittenAsItIs) {
  auto* label = new QLabel(QStringLiteral("100%1 %2 %9"), navigator->currentScreen());
  label->setObjectName(QStringLiteral("percent"));
  label->setGeometry(10, 10, 200, 30);
  label->show();
  processEvents();
  const QStringList fields = fieldsOf(QStringLiteral("percent"));
  ASSERT_EQ(fields.size(), 7);
  EXPECT_EQ(fields[1], QStringLiteral("10,10,200,30"));
  EXPECT_EQ(fields[2], QStringLiteral("100%1 %2 %9"));
  delete label;
}

TEST_F(UiDumpTest, ADrawnTextAndAViewToastsKeepClearOfHaveLinesOfTheirOwn) {
  // A provider's picture has no glyph: its initials are drawn on a tile.
  auto* picture = new GlyphPicture(QStringLiteral("assets/images/mci.png"), QSize(48, 48),
                                   navigator->currentScreen());
  picture->setObjectName(QStringLiteral("providerPicture"));
  picture->move(20, 20);
  picture->show();
  auto* panel = new QWidget(navigator->currentScreen());
  panel->setObjectName(QStringLiteral("panel"));
  panel->setGeometry(20, 100, 100, 40);
  keepClearOfToasts(*panel);
  panel->show();
  picture->repaint();
  processEvents();
  const QStringList drawn = fieldsOf(QStringLiteral("providerPicture:painted"));
  ASSERT_EQ(drawn.size(), 7);
  EXPECT_EQ(drawn[2], QStringLiteral("MCI"));
  EXPECT_EQ(drawn[3], QStringLiteral("#ffffffff"));
  EXPECT_TRUE(rectOf(drawn[1]).contains(rectOf(drawn[5])));
  const QStringList marked = fieldsOf(QStringLiteral("panel:keepClear"));
  ASSERT_EQ(marked.size(), 7);
  EXPECT_EQ(rectOf(marked[1]).size(), QSize(100, 40));
  EXPECT_TRUE(marked[2].isEmpty());
  EXPECT_TRUE(fieldsOf(QStringLiteral("providerPicture:keepClear")).isEmpty());

  // A button that draws its text: measured by its drawn line, not over its whole box.
  auto* button = makeDialogPositiveButton(
      ctx(), QStringLiteral("ok"), [] {}, navigator->currentScreen());
  button->setGeometry(20, 200, 120, 40);
  button->show();
  button->repaint();
  processEvents();
  EXPECT_EQ(fieldsOf(QStringLiteral("dialogPositiveButton")).value(3), QStringLiteral("-"));
  const QStringList label = fieldsOf(QStringLiteral("dialogPositiveButton:painted"));
  ASSERT_EQ(label.size(), 7);
  EXPECT_EQ(label[3], QColor::fromRgba(kPositiveTextColor).name(QColor::HexArgb));
}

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

// A toast over a view it must keep clear of hides it, but the view's keep-clear line looks
// through the toast: the walk tells from it that the toast covers a view that would be seen.
TEST_F(UiDumpTest, AMarkedViewUnderAToastIsSeenThroughIt) {
  auto* panel = new QWidget(navigator->currentScreen());
  panel->setObjectName(QStringLiteral("panel"));
  panel->setGeometry(20, 100, 200, 60);
  keepClearOfToasts(*panel);
  panel->show();
  Toast* toast =
      host->toasts().show(QStringLiteral("Wrong password"), kErrorToastColor, kErrorToastDuration);
  processEvents();
  // Laid over the panel's middle, as a toast that found no room elsewhere is.
  toast->setGeometry(QRect(
      host->toasts().mapFrom(root.get(), panel->mapTo(root.get(), QPoint(0, 0))), panel->size()));
  processEvents();
  EXPECT_NE(shownOf(QStringLiteral("errorToast")), QStringLiteral("-"));
  EXPECT_EQ(shownOf(QStringLiteral("panel")), QStringLiteral("-"));
  EXPECT_NE(shownOf(QStringLiteral("panel:keepClear")), QStringLiteral("-"));
}

// The file the walks read: written as the screen changes, each dump replacing the last whole,
// nothing left beside it.
TEST_F(UiDumpTest, TheFileFollowsTheScreenAndIsReplacedWhole) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("ui.txt"));
  auto* label = new QLabel(QStringLiteral("first"), root.get());
  label->setObjectName(QStringLiteral("dumpProbe"));
  label->show();
  root->show();
  UiDump dump(ctx(), path, nullptr);
  // Whether the file's line for the probe shows `text`.
  const auto fileHolds = [&path](const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
      if (line.startsWith(QStringLiteral("dumpProbe\t")) &&
          line.section(QLatin1Char('\t'), 2, 2) == text)
        return true;
    return false;
  };
  ASSERT_TRUE(test_support::runUntil([&] { return fileHolds(QStringLiteral("first")); }));
  label->setText(QStringLiteral("second"));
  ASSERT_TRUE(test_support::runUntil([&] { return fileHolds(QStringLiteral("second")); }));
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("ui.txt")});
}

}  // namespace
}  // namespace app

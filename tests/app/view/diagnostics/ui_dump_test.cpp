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
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>

#include "app/view/diagnostics/painted_texts.h"
#include "app/view/widgets/custom_emoji_text.h"
#include "app/view/widgets/dialog_buttons.h"
#include "app/view/widgets/glyph_picture.h"
#include "app/view/widgets/linear_gradient_text.h"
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

// Every kind of view that shows a text names where its strokes stand: a rich text, a button, a
// field, a text of words and pictures, a gradient text, a menu's entry. Roomy, each lies in its
// box; too narrow, each leaves it, but for a view that cuts its text short and says so.
TEST_F(UiDumpTest, EveryTextHasTheExtentItIsDrawnIn) {
  const QString words = QStringLiteral("Frankfurt Amsterdam");
  QFont font;
  font.setPixelSize(16);
  struct Case {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
    int width;
    bool fits;
    bool cut;  // drawn ending in "…"
  };
  const auto rich = [&](QWidget* parent) {
    auto* label = new QLabel(
        QStringLiteral("<span>48</span><span style=\"color:#aaa\"> %1</span>").arg(words), parent);
    label->setTextFormat(Qt::RichText);
    return label;
  };
  const auto button = [&](QWidget* parent) { return new QPushButton(words, parent); };
  const auto field = [&](QWidget* parent) { return new QLineEdit(words, parent); };
  const auto emoji = [&](QWidget* parent) {
    auto* view = new CustomEmojiText(ctx(), parent);
    view->setTextStyle(font, Qt::white);
    view->setText(QStringLiteral(":mci ") + QString(words).replace(' ', QChar(0xA0)));
    return view;
  };
  const auto gradient = [&](QWidget* parent) {
    return new LinearGradientText(words, font, {0xFF0094FF, 0xFF00AFAF}, parent);
  };
  for (const Case& c : {
           Case{"rich", rich, 400, true, false},
           Case{"richNarrow", rich, 60, false, false},
           Case{"button", button, 400, true, false},
           Case{"buttonNarrow", button, 60, false, false},
           Case{"field", field, 400, true, false},
           Case{"fieldNarrow", field, 60, false, false},
           Case{"emoji", emoji, 400, true, false},
           Case{"emojiNarrow", emoji, 60, false, false},
           Case{"gradient", gradient, 400, true, false},
           Case{"gradientNarrow", gradient, 60, true, true},
       }) {
    SCOPED_TRACE(c.name);
    QWidget* view = c.make(navigator->currentScreen());
    view->setObjectName(QString::fromLatin1(c.name));
    view->setFont(font);
    view->setGeometry(10, 10, c.width, 40);
    view->show();
    view->repaint();
    processEvents();
    const QStringList fields = fieldsOf(QString::fromLatin1(c.name));
    ASSERT_GE(fields.size(), 7);
    const QRect extent = rectOf(fields[5]);
    ASSERT_FALSE(extent.isNull()) << fields.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(rectOf(fields[1]).contains(extent), c.fits)
        << fields.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(fields[2].endsWith(QChar(0x2026)), c.cut) << fields[2].toStdString();
    delete view;
  }

  // A menu's entries: the menu is as wide as it asks to be, or narrower.
  for (const bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "narrow menu" : "menu");
    QMenu menu(navigator->currentScreen());
    menu.setObjectName(QStringLiteral("menu"));
    menu.addAction(words);
    menu.popup(QPoint(20, 20));
    if (narrow) menu.resize(60, menu.height());
    processEvents();
    QStringList fields;
    for (const QString& line : UiDump::snapshot().split(QLatin1Char('\n')))
      if (line.startsWith(QStringLiteral("menu:entry\t"))) fields = line.split(QLatin1Char('\t'));
    ASSERT_GE(fields.size(), 7);
    EXPECT_EQ(rectOf(fields[1]).contains(rectOf(fields[5])), !narrow)
        << fields.join(QLatin1Char(' ')).toStdString();
  }
}

// A view marked as showing a name says in which order the name's letters and digits stand from
// left to right: a Latin name with its number keeps its order in a right-to-left line only where
// it is isolated as one run.
TEST_F(UiDumpTest, ANamesLettersAreDumpedInTheOrderTheyStand) {
  const QString isolated = QChar(0x2068) + QStringLiteral("Frankfurt") + QChar(0xA0) +
                           QStringLiteral("1") + QChar(0x2069);
  struct Case {
    const char* name;
    bool label;
    Qt::LayoutDirection direction;
    QString text;
    QString reading;
  };
  for (const Case& c : {
           Case{"ltr", false, Qt::LeftToRight, QStringLiteral("Frankfurt 1"), "Frankfurt1"},
           Case{"isolated", false, Qt::RightToLeft, isolated, "Frankfurt1"},
           Case{"words", false, Qt::RightToLeft, QStringLiteral("Frankfurt 1"), "1Frankfurt"},
           Case{"persian digit", false, Qt::RightToLeft,
                QStringLiteral("Frankfurt ") + QChar(0x06F1),
                QChar(0x06F1) + QStringLiteral("Frankfurt")},
           Case{"label", true, Qt::RightToLeft, QChar(0x200F) + isolated, "Frankfurt1"},
           Case{"label words", true, Qt::RightToLeft, QStringLiteral("Frankfurt 1"), "Frankfurt1"},
       }) {
    SCOPED_TRACE(c.name);
    QWidget* view;
    if (c.label) {
      view = new QLabel(c.text, navigator->currentScreen());
    } else {
      auto* emoji = new CustomEmojiText(ctx(), navigator->currentScreen());
      emoji->setText(c.text);
      view = emoji;
    }
    view->setObjectName(QStringLiteral("serverName"));
    view->setLayoutDirection(c.direction);
    view->setGeometry(10, 10, 300, 40);
    markAsName(*view);
    view->show();
    view->repaint();
    processEvents();
    const QStringList fields = fieldsOf(QStringLiteral("serverName"));
    ASSERT_EQ(fields.size(), 8) << fields.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(fields[7], c.reading);
    delete view;
  }
  // A view not marked has no such field.
  auto* plain = new QLabel(QStringLiteral("Frankfurt 1"), navigator->currentScreen());
  plain->setObjectName(QStringLiteral("plain"));
  plain->setGeometry(10, 10, 300, 40);
  plain->show();
  processEvents();
  EXPECT_EQ(fieldsOf(QStringLiteral("plain")).size(), 7);
  delete plain;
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

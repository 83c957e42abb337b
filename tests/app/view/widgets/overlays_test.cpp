// Toasts, the loading overlay, the confirmation dialog, showPhone and the two bottom sheets on a
// root like the application's.
#include <gtest/gtest.h>

#include <QAnimationDriver>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include "app/view/widgets/app_bottom_sheets.h"
#include "app/view/widgets/dialog_buttons.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/loading_overlay.h"
#include "app/view/widgets/toast_host.h"
#include "tests/app/view/widgets/kit_fixture.h"

namespace app {
namespace {

using namespace std::chrono_literals;

class Overlays : public test::KitFixture {
 protected:
  Feedback& feedback() { return ctx().get<Feedback>(); }
  Dialogs& dialogs() { return ctx().get<Dialogs>(); }
  QLineEdit* fieldOnScreen() {
    auto* field = new QLineEdit(navigator->currentScreen());
    field->setObjectName("underField");
    field->setGeometry(20, 20, 200, 30);
    field->show();
    field->setFocus();
    return field;
  }
  std::vector<ModalRoute*> routes() { return host->routes(); }
  // A view's place in the window.
  QRect onScreen(QWidget* w) { return QRect(w->mapTo(root.get(), QPoint(0, 0)), w->size()); }
  template <class T>
  T* inTop(const char* name) {
    auto open = routes();
    return open.empty() ? nullptr : open.back()->findChild<T*>(name);
  }
  // A press on the barrier, away from any panel.
  void tapBarrier() { QTest::mouseClick(routes().back(), Qt::LeftButton, {}, QPoint(5, 5)); }
  void dragPanel(ModalRoute* route, int dy) {
    QWidget* panel = route->panel();
    const QPoint start = panel->geometry().topLeft() + QPoint(panel->width() / 2, 3);
    QTest::mousePress(route, Qt::LeftButton, {}, start);
    QTest::mouseMove(route, start + QPoint(0, dy / 2));
    QTest::mouseMove(route, start + QPoint(0, dy));
    QTest::mouseRelease(route, Qt::LeftButton, {}, start + QPoint(0, dy));
    processEvents();
  }
};

TEST_F(Overlays, LoadingOverlayBlocksClicksAndKeysAimedUnderIt) {
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
  QLineEdit* field = fieldOnScreen();
  QTest::keyClicks(field, "ab");
  ASSERT_EQ(field->text(), "ab");

  feedback().showLoading();
  EXPECT_TRUE(host->loading().isShown());
  EXPECT_TRUE(host->loading().isVisible());
  EXPECT_EQ(host->loading().geometry(), root->rect());
  field->setFocus();
  QTest::keyClicks(field, "cd");
  QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseDClick(field, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(field->text(), "ab");
  EXPECT_FALSE(field->hasSelectedText());

  // A shortcut of the screen does not fire either.
  int saves = 0;
  auto* save = new QShortcut(QKeySequence("Ctrl+S"), navigator->currentScreen());
  QObject::connect(save, &QShortcut::activated, [&] { ++saves; });
  QTest::keyClick(root.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saves, 0);
  host->loading().setFocus();
  QTest::keyClick(&host->loading(), Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(&host->loading(), Qt::Key_Tab);
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(host->loading().hasFocus());

  feedback().dismissLoading();
  EXPECT_FALSE(host->loading().isShown());
  QTest::keyClicks(field, "e");
  EXPECT_EQ(field->text(), "abe");
  field->setFocus();
  QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saves, 1);
}

// Qt's animations on virtual time: each step moves them on by the given time.
class SteppedAnimations : public QAnimationDriver {
 public:
  SteppedAnimations() { install(); }
  ~SteppedAnimations() override { uninstall(); }
  void step(std::chrono::milliseconds by) {
    elapsed_ += by.count();
    advance();
    QCoreApplication::processEvents();
  }
  qint64 elapsed() const override { return elapsed_; }

 private:
  qint64 elapsed_ = 0;
};

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) widget->installEventFilter(this);
  }
  int operator[](QObject* widget) const { return paints.value(widget); }
  QHash<QObject*, int> paints;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints[watched];
    return false;
  }
};

// While the loading overlay bounces, only its small indicator is repainted, at the frame rate
// of the bounce; nothing under the overlay and none of its mask is painted again.
TEST_F(Overlays, LoadingOverlayRepaintsOnlyItsIndicatorWhileBouncing) {
  SteppedAnimations animations;
  auto* under = new QWidget(navigator->currentScreen());
  under->setGeometry(root->rect());
  under->show();
  LoadingOverlay& overlay = host->loading();
  auto* indicator = overlay.findChild<QWidget*>("loadingIndicator");
  ASSERT_NE(indicator, nullptr);
  PaintCounter counter({under, &overlay, indicator});
  feedback().showLoading();
  for (int i = 0; i < 20; ++i) animations.step(16ms);  // grown
  EXPECT_GT(counter[&overlay], 0);
  counter.paints.clear();
  for (int i = 0; i < 125; ++i) animations.step(16ms);  // two seconds of bouncing
  EXPECT_EQ(counter[under], 0);
  EXPECT_EQ(counter[&overlay], 0);
  EXPECT_GE(counter[indicator], 2 * LoadingOverlay::kBounceFramesPerSecond - 2);
  EXPECT_LE(counter[indicator], 2 * LoadingOverlay::kBounceFramesPerSecond + 1);
  const int side = static_cast<int>(kit::units(ctx()).r(50));
  EXPECT_LE(indicator->width(), side + 4);
  EXPECT_LE(indicator->height(), side + 4);
  EXPECT_EQ(indicator->geometry().center(), overlay.rect().center());
  // Gone: nothing bounces any more.
  feedback().dismissLoading();
  for (int i = 0; i < 20; ++i) animations.step(16ms);
  EXPECT_FALSE(overlay.isVisible());
  counter.paints.clear();
  for (int i = 0; i < 20; ++i) animations.step(16ms);
  EXPECT_EQ(counter[indicator] + counter[&overlay] + counter[under], 0);
}

TEST_F(Overlays, LoadingIsShownOrNotWhateverTheNumberOfCalls) {
  feedback().dismissLoading();  // nothing shown: nothing happens
  EXPECT_FALSE(host->loading().isShown());
  feedback().showLoading();
  feedback().showLoading();
  feedback().dismissLoading();
  EXPECT_FALSE(host->loading().isShown());
  QLineEdit* field = fieldOnScreen();
  QTest::keyClicks(field, "x");
  EXPECT_EQ(field->text(), "x");
}

TEST_F(Overlays, ToastsHaveTheirColoursAndCloseOnTime) {
  struct Case {
    bool error;
    Argb background;
    std::chrono::milliseconds duration;
    const char* name;
  };
  for (const Case& c : {Case{true, 0xFF950D17, 5000ms, "errorToast"},
                        Case{false, 0xFF00801A, 4000ms, "successToast"}}) {
    SCOPED_TRACE(c.name);
    if (c.error)
      feedback().showError(std::string("Something failed"));
    else
      feedback().showSuccess("Saved");
    auto toasts = host->toasts().toasts();
    ASSERT_EQ(toasts.size(), 1u);
    Toast* toast = toasts.front();
    EXPECT_EQ(toast->objectName(), c.name);
    EXPECT_EQ(toast->background(), c.background);
    EXPECT_TRUE(toast->isVisible());
    // A probe inside the rounded box, beside the text.
    EXPECT_TRUE(near(probe(*toast, QPoint(toast->width() / 2, 4)), QColor::fromRgba(c.background)))
        << probe(*toast, QPoint(toast->width() / 2, 4)).name().toStdString();
    // Bottom centre of the window.
    EXPECT_NEAR(toast->geometry().center().x(), root->width() / 2, 2);
    EXPECT_GT(toast->geometry().top(), root->height() / 2);
    time->advance(c.duration - 1ms);
    EXPECT_EQ(host->toasts().toasts().size(), 1u);
    time->advance(1ms);
    EXPECT_TRUE(host->toasts().toasts().empty());
  }
}

// A toast raised on one screen stays up while the next opens under it: it moves off the views the
// new screen keeps clear, whether they appear, move or grow under it.
TEST_F(Overlays, AToastMovesOffAViewThatAppearsUnderIt) {
  feedback().showError(std::string("Wrong user name or password"));
  auto toasts = host->toasts().toasts();
  ASSERT_EQ(toasts.size(), 1u);
  Toast* toast = toasts.front();
  const QRect before = onScreen(toast);

  auto* panel = new QWidget(root.get());
  panel->setGeometry(0, before.top() - 10, root->width(), before.height() + 20);
  keepClearOfToasts(*panel);
  panel->show();
  EXPECT_FALSE(onScreen(toast).intersects(onScreen(panel))) << "after the view appeared";

  panel->setGeometry(0, panel->y() - 40, root->width(), panel->height() + 40);
  EXPECT_FALSE(onScreen(toast).intersects(onScreen(panel))) << "after the view moved and grew";
}

// A refusal raised on home stands just above its connect button; a dialog opened before it closes
// is centred there: the toast moves off the dialog, whose text it would cover.
TEST_F(Overlays, AToastMovesOffADialogOpenedUnderIt) {
  setWindow(400, 760);
  QWidget* screen = navigator->currentScreen();
  for (const QRect& place :
       {QRect(22, 59, 356, 143), QRect(110, 369, 178, 264), QRect(22, 655, 356, 89)}) {
    auto* view = new QWidget(screen);
    view->setGeometry(place);
    keepClearOfToasts(*view);
    view->show();
  }
  feedback().showError(
      std::string("libxray.dll is missing from the Orvanta program folder. Put it there and "
                  "connect again."));
  auto toasts = host->toasts().toasts();
  ASSERT_EQ(toasts.size(), 1u);
  Toast* toast = toasts.front();

  dialogs().showConfirmationDialog("Do you want to sign out?", "ok", [](DialogHandle&) {});
  processEvents();
  ASSERT_EQ(routes().size(), 1u);
  QWidget* panel = routes().back()->panel();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_FALSE(onScreen(toast).intersects(onScreen(panel)))
      << "toast " << onScreen(toast).y() << "+" << onScreen(toast).height() << ", dialog "
      << onScreen(panel).y() << "+" << onScreen(panel).height();
}

// A tall toast between two marked views with barely its own height between them: it stands in
// that room, touching them, rather than over the edge of one of them.
TEST_F(Overlays, ATallToastFindsTheRoomBetweenTwoMarkedViews) {
  setWindow(400, 760);
  QWidget* screen = navigator->currentScreen();
  feedback().showError(std::string(
      "libxray.dll and wintun.dll are missing from the Orvanta program folder. Put them there "
      "and connect again, or choose another protocol in the list of protocols."));
  auto toasts = host->toasts().toasts();
  ASSERT_EQ(toasts.size(), 1u);
  Toast* toast = toasts.front();
  const int tall = onScreen(toast).height();
  // The panel above, and below it a view reaching to the window's bottom, with room for the
  // toast and a few pixels: less than the gap kept on each side.
  QWidget* above = new QWidget(screen);
  above->setGeometry(22, 59, 356, 160);
  QWidget* below = new QWidget(screen);
  below->setGeometry(22, 59 + 160 + tall + 3, 356, 760 - (59 + 160 + tall + 3));
  for (QWidget* view : {above, below}) {
    keepClearOfToasts(*view);
    view->show();
  }
  processEvents();
  EXPECT_FALSE(onScreen(toast).intersects(onScreen(above)))
      << "toast " << onScreen(toast).y() << "+" << onScreen(toast).height();
  EXPECT_FALSE(onScreen(toast).intersects(onScreen(below)))
      << "toast " << onScreen(toast).y() << "+" << onScreen(toast).height();
}

// A long refusal takes the window's width before it wraps: the label's own guess made it a
// narrow, tall toast that found no room between home's server panel and connect button.
TEST_F(Overlays, ALongToastIsAsWideAsTheWindowAllowsAndAShortOneAsItsText) {
  setWindow(400, 760);
  struct Case {
    const char* text;
    bool full;
  } cases[] = {
      {// The Persian refusal of the connect on this platform.
       "این نسخه نمی‌تواند وصل شود: "
       "اتصال VPN فقط در برنامهٔ "
       "ویندوز برقرار می‌شود.",
       true},
      {"This version cannot connect: VPN connections are made only by the Windows program.", true},
      {"Copied", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    host->toasts().dismiss(std::nullopt);
    Toast* toast =
        host->toasts().show(QString::fromUtf8(c.text), kErrorToastColor, kErrorToastDuration);
    processEvents();
    auto* label = toast->findChild<QLabel*>(QStringLiteral("toastText"));
    ASSERT_TRUE(label);
    const int oneLine = label->fontMetrics().horizontalAdvance(label->text());
    if (c.full) {
      ASSERT_GT(oneLine, host->toasts().width());
      EXPECT_EQ(toast->width(), host->toasts().width() - 48);
    } else {
      EXPECT_GE(label->width(), oneLine);
      EXPECT_LT(toast->width(), host->toasts().width() / 2);
    }
  }
}

TEST_F(Overlays, ToastsAreRightToLeftInEveryLanguageAndNoTextShowsNothing) {
  feedback().showError(std::nullopt);
  EXPECT_TRUE(host->toasts().toasts().empty());
  for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    root->setLayoutDirection(direction);
    feedback().showError(std::string("x"));
    EXPECT_EQ(host->toasts().toasts().back()->layoutDirection(), Qt::RightToLeft);
  }
  // The layer itself stacks two at once, one above the other; it takes no input.
  host->toasts().show(QStringLiteral("y"), kErrorToastColor, kErrorToastDuration);
  ASSERT_EQ(host->toasts().toasts().size(), 2u);
  EXPECT_LT(host->toasts().toasts()[0]->geometry().bottom(),
            host->toasts().toasts()[1]->geometry().top());
  EXPECT_TRUE(host->toasts().testAttribute(Qt::WA_TransparentForMouseEvents));
}

// A toast belongs to the moment that raised it: a new one replaces the one showing, and the
// success that answers a failure closes the failure's toast, leaving any success toast.
TEST_F(Overlays, ToastsBelongToTheMomentThatRaisedThem) {
  const auto shown = [&] {
    std::vector<std::string> texts;
    for (Toast* toast : host->toasts().toasts())
      texts.push_back((toast->background() == kErrorToastColor ? "error:" : "success:") +
                      toast->text().toStdString());
    return texts;
  };
  using Texts = std::vector<std::string>;
  feedback().showError(std::string("The user name or password is wrong"));
  feedback().showError(std::string("The connection failed"));
  EXPECT_EQ(shown(), Texts{"error:The connection failed"});
  feedback().showSuccess("Copied");
  EXPECT_EQ(shown(), Texts{"success:Copied"});
  feedback().dismissErrors();
  EXPECT_EQ(shown(), Texts{"success:Copied"});
  feedback().showError(std::string("The user name or password is wrong"));
  feedback().dismissErrors();
  EXPECT_EQ(shown(), Texts{});
  processEvents();
  EXPECT_FALSE(host->toasts().isVisible());
  // No text shows nothing and leaves the toast showing.
  feedback().showError(std::string("The connection failed"));
  feedback().showError(std::nullopt);
  EXPECT_EQ(shown(), Texts{"error:The connection failed"});
}

TEST_F(Overlays, ConfirmStaysOpenAndItsHandleClosesExactlyThatDialog) {
  std::vector<std::string> confirmed;
  dialogs().showConfirmationDialog("Log out?", "logout",
                                   [&](DialogHandle&) { confirmed.push_back("first"); });
  ASSERT_EQ(routes().size(), 1u);
  auto* positive = inTop<DialogButton>("dialogPositiveButton");
  ASSERT_NE(positive, nullptr);
  EXPECT_EQ(positive->text(), "LOGOUT");
  EXPECT_EQ(positive->background(), 0xFFFDBFC8u);
  EXPECT_EQ(positive->textColor(), 0xFFAA0404u);
  QTest::mouseClick(positive, Qt::LeftButton);
  EXPECT_EQ(confirmed, std::vector<std::string>{"first"});
  ASSERT_EQ(routes().size(), 1u);  // still open

  // A second dialog whose confirm closes the first one through the first one's handle.
  ModalRoute* first = routes().front();
  dialogs().showConfirmationDialog("Other", "ok", [&](DialogHandle& handle) {
    confirmed.push_back("second");
    handle.close();
  });
  ModalRoute* second = routes().back();
  auto* firstPositive = first->findChild<DialogButton*>("dialogPositiveButton");
  ASSERT_NE(firstPositive, nullptr);
  // The second dialog lies above: a click on the first one's button does not reach it.
  QTest::mouseClick(firstPositive, Qt::LeftButton);
  EXPECT_EQ(confirmed.size(), 1u);
  ASSERT_EQ(routes().size(), 2u);
  QTest::mouseClick(second->findChild<DialogButton*>("dialogPositiveButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(confirmed.back(), "second");
  ASSERT_EQ(routes().size(), 1u);
  EXPECT_EQ(routes().front(), first);
}

TEST_F(Overlays, AHandleClosesItsOwnDialogEvenWithAnotherOnTop) {
  DialogHandle* firstHandle = nullptr;
  dialogs().showConfirmationDialog("First", "go",
                                   [&](DialogHandle& handle) { firstHandle = &handle; });
  ASSERT_NE(inTop<DialogButton>("dialogPositiveButton"), nullptr);
  QTest::mouseClick(inTop<DialogButton>("dialogPositiveButton"), Qt::LeftButton);
  ASSERT_NE(firstHandle, nullptr);
  ASSERT_EQ(routes().size(), 1u);
  ModalRoute* first = routes().front();
  dialogs().showConfirmationDialog("Second", "go", [](DialogHandle&) {});
  ModalRoute* second = routes().back();
  firstHandle->close();
  processEvents();
  ASSERT_EQ(routes().size(), 1u);
  EXPECT_EQ(routes().front(), second);
  EXPECT_NE(routes().front(), first);
  firstHandle = nullptr;
}

TEST_F(Overlays, CancelAndABarrierTapCloseTheConfirmationDialog) {
  int confirms = 0;
  dialogs().showConfirmationDialog("Clear?", "clear", [&](DialogHandle&) { ++confirms; });
  ASSERT_EQ(routes().size(), 1u);
  auto* negative = inTop<DialogButton>("dialogNegativeButton");
  ASSERT_NE(negative, nullptr);
  EXPECT_EQ(negative->text(), "CANCEL");
  EXPECT_EQ(negative->background(), 0xFFDFDFDFu);
  QTest::mouseClick(negative, Qt::LeftButton);
  processEvents();
  EXPECT_TRUE(routes().empty());

  dialogs().showConfirmationDialog("Clear?", "clear", [&](DialogHandle&) { ++confirms; });
  ASSERT_EQ(routes().size(), 1u);
  // A tap on the dialog itself keeps it.
  QWidget* panel = routes().back()->panel();
  QTest::mouseClick(routes().back(), Qt::LeftButton, {}, panel->geometry().center());
  EXPECT_EQ(routes().size(), 1u);
  tapBarrier();
  processEvents();
  EXPECT_TRUE(routes().empty());
  EXPECT_EQ(confirms, 0);
  EXPECT_FALSE(ctx().get<ShellTargets>().navigator->currentRoute().empty());
}

// Escape is going back: it closes the route from the route or from a text field in its panel,
// the retry sheet too, which a barrier tap leaves; it neither retries nor exits.
TEST_F(Overlays, EscapeClosesEveryRoute) {
  int confirms = 0;
  dialogs().showConfirmationDialog("Sign out?", "ok", [&](DialogHandle&) { ++confirms; });
  ASSERT_EQ(routes().size(), 1u);
  QTest::keyClick(routes().back(), Qt::Key_Escape);
  processEvents();
  EXPECT_TRUE(routes().empty());
  EXPECT_EQ(confirms, 0);

  dialogs().showConfirmationDialog("Sign out?", "ok", [&](DialogHandle&) { ++confirms; });
  auto* field = new QLineEdit(routes().back()->panel());
  QTest::keyClick(field, Qt::Key_Escape);
  processEvents();
  EXPECT_TRUE(routes().empty());

  int retries = 0;
  dialogs().showRetryBottomSheet([&] { ++retries; });
  QTest::keyClick(routes().back(), Qt::Key_Escape);
  processEvents();
  EXPECT_TRUE(routes().empty());
  EXPECT_EQ(retries, 0);
  EXPECT_TRUE(exitCodes.empty());
}

TEST_F(Overlays, ADialogKeepsInputFromTheScreenUnderIt) {
  QLineEdit* field = fieldOnScreen();
  dialogs().showConfirmationDialog("x", "y", [](DialogHandle&) {});
  QTest::keyClicks(field, "zz");
  EXPECT_EQ(field->text(), "");
}

TEST_F(Overlays, RetrySheetIgnoresBarrierTapsAndDrags) {
  int retries = 0;
  dialogs().showRetryBottomSheet([&] { ++retries; });
  ASSERT_EQ(routes().size(), 1u);
  ModalRoute* sheet = routes().back();
  EXPECT_EQ(sheet->panel()->objectName(), "retrySheet");
  EXPECT_EQ(sheet->panel()->geometry().bottom(), root->rect().bottom());
  tapBarrier();
  dragPanel(sheet, 200);
  processEvents();
  ASSERT_EQ(routes().size(), 1u);
  EXPECT_EQ(sheet->panel()->geometry().bottom(), root->rect().bottom());

  ASSERT_NE(sheet->findChild<QWidget*>("retryButton"), nullptr);
  QTest::mouseClick(sheet->findChild<QWidget*>("retryButton"), Qt::LeftButton);
  processEvents();
  EXPECT_EQ(retries, 1);
  EXPECT_TRUE(routes().empty());
  EXPECT_TRUE(exitCodes.empty());

  dialogs().showRetryBottomSheet([&] { ++retries; });
  ASSERT_EQ(routes().size(), 1u);
  QTest::mouseClick(routes().back()->findChild<QWidget*>("exitButton"), Qt::LeftButton);
  EXPECT_EQ(exitCodes, std::vector<int>{1});
  EXPECT_EQ(retries, 1);
}

TEST_F(Overlays, NoticeTitlesAreCutAfter27CharactersNeverInsideASurrogatePair) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two code units
  struct Case {
    QString title;
    QString shown;
  };
  const QString a27(27, 'a'), a26(26, 'a');
  const std::vector<Case> cases = {
      {"", ""},
      {a27, a27},
      {a27 + "b", a27 + "..."},
      {a26 + emoji, a26 + emoji},                // 27 characters, 28 code units: whole
      {a26 + emoji + "b", a26 + emoji + "..."},  // the pair is kept whole before the cut
      {a26 + "b" + emoji, a26 + "b..."},         // the pair after the cut goes whole
      {QString(27, QChar(0x0641)), QString(27, QChar(0x0641))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    const QString shown = noticeSheetTitle(c.title);
    EXPECT_EQ(shown, c.shown);
    for (qsizetype i = 0; i < shown.size(); ++i)
      if (shown.at(i).isHighSurrogate()) {
        ASSERT_LT(i + 1, shown.size());
        EXPECT_TRUE(shown.at(i + 1).isLowSurrogate());
      }
  }
}

TEST_F(Overlays, NoticeSheetShowsTitleAndBodyAndClosesByTapDragOrClose) {
  dialogs().showInAppNotifBottomSheet(InAppNotification{});
  EXPECT_TRUE(routes().empty());

  InAppNotification notice;
  notice.id = "n1";
  notice.title = std::string(28, 't');
  dialogs().showInAppNotifBottomSheet(notice);
  ASSERT_EQ(routes().size(), 1u);
  ModalRoute* sheet = routes().back();
  EXPECT_FALSE(sheet->backdrop().isNull());  // what lies behind, blurred
  auto* title = sheet->findChild<QLabel*>("inAppNotifTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->text().startsWith(QString(27, 't')));
  auto* body = sheet->findChild<QTextBrowser*>("inAppNotifBody");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->toPlainText(), "");  // an absent body shows as empty
  EXPECT_EQ(body->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(sheet->panel()->height(), static_cast<int>(ctx().get<ScreenUtil>().h(220) + 0.5));
  EXPECT_EQ(sheet->panel()->geometry().bottom(), root->rect().bottom());
  EXPECT_EQ(sheet->panel()->width(), root->width());
  ASSERT_NE(sheet->findChild<QWidget*>("inAppNotifClose"), nullptr);
  QTest::mouseClick(sheet->findChild<QWidget*>("inAppNotifClose"), Qt::LeftButton);
  processEvents();
  EXPECT_TRUE(routes().empty());

  notice.title.reset();
  notice.body = "A long body text. " + std::string(400, 'x');
  dialogs().showInAppNotifBottomSheet(notice);
  ASSERT_EQ(routes().size(), 1u);
  sheet = routes().back();
  body = sheet->findChild<QTextBrowser*>("inAppNotifBody");
  const QTextBlockFormat format = body->document()->begin().blockFormat();
  EXPECT_EQ(format.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
  EXPECT_EQ(format.lineHeightType(), QTextBlockFormat::ProportionalHeight);
  EXPECT_DOUBLE_EQ(format.lineHeight(), 200);
  EXPECT_EQ(sheet->findChild<QLabel*>("inAppNotifTitle")->text(), "");
  // A short drag springs back; a long one closes.
  dragPanel(sheet, 10);
  ASSERT_EQ(routes().size(), 1u);
  dragPanel(sheet, 200);
  EXPECT_TRUE(routes().empty());

  dialogs().showInAppNotifBottomSheet(notice);
  ASSERT_EQ(routes().size(), 1u);
  tapBarrier();
  processEvents();
  EXPECT_TRUE(routes().empty());
}

TEST_F(Overlays, PhoneTextIsLeftToRightUnderARightToLeftLanguage) {
  root->setLayoutDirection(Qt::RightToLeft);
  ModalRoute* dialog = showPhone(ctx(), *navigator->currentScreen(), "+98 21 1234 5678");
  ASSERT_NE(dialog, nullptr);
  auto* text = dialog->findChild<QLabel*>("phoneText");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(text->text(), "+98 21 1234 5678");
  auto* ok = dialog->findChild<DialogButton*>("dialogNegativeButton");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), "OK");
  QTest::mouseClick(ok, Qt::LeftButton);
  processEvents();
  EXPECT_TRUE(routes().empty());
}

}  // namespace
}  // namespace app

/*
 * Plays a user at the sign-in and change-password screens with keys, clicks and pastes, and
 * compares the button's look, the toasts, the requests sent and the values the session holds. Both
 * fixtures show a real screen in an active window against a canned backend. SignInTable keeps one
 * screen for a whole table, so its rows empty the fields themselves, while ChangePasswordTable
 * opens a new screen for each row. A request is counted as the difference between the totals
 * before the press and after the answer, so a test settles the request before it compares.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

#include "app/view/screens/sign_in/change_password_screen.h"
#include "app/view/screens/sign_in/entry_rules.h"
#include "app/view/screens/sign_in/sign_in_screen.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card_ripple.h"
#include "app/view/widgets/app_text_field.h"
#include "app/view/widgets/inverse_elevated_button.h"
#include "app/view/widgets/toast_host.h"
#include "tests/app/view/screens/splash/entry_fixture.h"
#include "tests/support/controllers_access.h"

namespace app::test {
namespace {

// Tests the plain functions behind the screens with no window: what makes a button look lit, and
// what trimming takes away.
TEST(EntryRules, ButtonLooksAndTrimming) {
  EXPECT_FALSE(signInButtonLit("", ""));
  EXPECT_FALSE(signInButtonLit("demo", ""));
  EXPECT_FALSE(signInButtonLit("", "demo"));
  EXPECT_TRUE(signInButtonLit("demo", "demo"));
  // A missing value counts like an empty string: each of the three has to be there and hold text
  // before the button lights.
  EXPECT_FALSE(changePasswordButtonLit(std::nullopt, "n", "n"));
  EXPECT_FALSE(changePasswordButtonLit("c", "", "n"));
  EXPECT_FALSE(changePasswordButtonLit("c", "n", std::nullopt));
  EXPECT_TRUE(changePasswordButtonLit("c", "n", "n"));
  EXPECT_EQ(trimmedInput("\tdemo\n"), "demo");
  // Only the ends are trimmed, so a tab between letters stays.
  EXPECT_EQ(trimmedInput("de\tmo"), "de\tmo");
  EXPECT_EQ(trimmedInput(" \t "), "");
}

// Pastes `text` into the field as a user would.
void paste(AppTextField* field, const QString& text) {
  // Pasting puts tabs and line breaks into the field as text, where a typed tab would move the
  // focus instead.
  QApplication::clipboard()->setText(text);
  field->setFocus();
  field->paste();
}

// Opens the sign-in screen once per test. Its fields and the session's inputs last for the whole
// test, so a table has to empty both between rows.
class SignInTable : public EntryFixture {
 protected:
  SignInTable() {
    // Logins are refused with 422 unless a test sets another answer, so a complete sign-in ends in
    // an error toast and the screen stays usable for the next row.
    backend.answer(api("/login"), testing::CannedAnswer::json(422, R"({"message":"invalid"})"));
    screen = std::make_unique<SignInScreen>(ctx());
    screen->resize(400, 760);
    screen->show();
    screen->activateWindow();
    // A widget reports the keyboard focus only in an active window, so the focus checks below
    // depend on this wait.
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
  }
  ~SignInTable() override { screen.reset(); }

  std::size_t logins() { return requests("/login"); }
  // Waits for a sign-in that may be in flight to end.
  void settleLogin() {
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after it
    // still run and report too.
    ASSERT_TRUE(runUntil([&] { return session().loginStatus() != ReqStatus::LOADING; }));
    settle();
  }

  std::unique_ptr<SignInScreen> screen;
};

// Each row fills the fields, checks the look, presses once and then compares the toasts and the
// number of logins.
TEST_F(SignInTable, Rules) {
  struct Case {
    const char* name;
    QString username, password;
    enum Press { button, enterInUsername, enterInPassword } press;
    bool lit;
    std::vector<std::string> toasts;
    std::size_t sent;
  };
  // The look and the effect of the button are separate. With only "demo" as the user name the
  // button is unlit, yet a press still answers with the toast for the missing password; with both
  // fields empty it does nothing at all.
  const Case cases[] = {
      {"both empty", "", "", Case::button, false, {}, 0},
      {"both empty, Enter", "", "", Case::enterInPassword, false, {}, 0},
      {"only a user name", "demo", "", Case::button, false, {"error:t:passwordIsRequired"}, 0},
      {"only a password", "", "demo", Case::button, false, {"error:t:emailIsRequired"}, 0},
      {"only a user name, Enter in the password",
       "demo",
       "",
       Case::enterInPassword,
       false,
       {"error:t:passwordIsRequired"},
       0},
      {"both, Enter in the user name moves on", "demo", "demo", Case::enterInUsername, true, {}, 0},
      {"both, button", "demo", "demo", Case::button, true, {"error:t:emailOrPassInvalid"}, 1},
      {"both, Enter in the password",
       "demo",
       "demo",
       Case::enterInPassword,
       true,
       {"error:t:emailOrPassInvalid"},
       1},
      {"blanks are dropped", " ", "  ", Case::button, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The screen and the controller are shared by the rows, so both the fields and the stored
    // inputs are emptied. The events are cleared last, so that nothing recorded during this reset
    // counts for the row.
    screen->username()->clear();
    screen->password()->clear();
    arrange(ctx()).usernameInput().clear();
    arrange(ctx()).passwordInput().clear();
    arrange(ctx()).announce();
    ui.events.clear();
    // The total runs on through the table. The row with Enter in the password starts with the
    // login of the button row already counted, and expects one more.
    const std::size_t before = logins();

    // The typing goes key by key. In the last row the blanks do not stay in the field: the final
    // check takes the spaces out of " " and so expects an empty text.
    QTest::keyClicks(screen->username(), c.username);
    QTest::keyClicks(screen->password(), c.password);
    // Read before the press, because the look belongs to the typed text and not to the outcome of
    // the press.
    EXPECT_EQ(screen->button()->enabledLook(), c.lit);
    switch (c.press) {
      case Case::button:
        QTest::mouseClick(screen->button(), Qt::LeftButton);
        break;
      case Case::enterInUsername:
        screen->username()->setFocus();
        QTest::keyClick(screen->username(), Qt::Key_Return);
        EXPECT_TRUE(screen->password()->hasFocus()) << "Enter moves to the password";
        break;
      case Case::enterInPassword:
        screen->password()->setFocus();
        QTest::keyClick(screen->password(), Qt::Key_Return);
        break;
    }
    // Rows that expect no login wait as well, so a request sent by mistake would still be counted.
    settleLogin();
    std::vector<std::string> toasts;
    // Keeps the error toasts in their order and passes over the other events. Searching backwards
    // from position 0 can match only at the start, which makes it a prefix test.
    for (const auto& e : ui.events)
      if (e.rfind("error:", 0) == 0) toasts.push_back(e);
    EXPECT_EQ(toasts, c.toasts);
    EXPECT_EQ(logins() - before, c.sent);
    // A failed sign-in keeps what was typed.
    EXPECT_EQ(screen->username()->text(), QString(c.username).remove(' '));
  }
}

// The QR card's picture is the asset SVG, drawn by the renderer the Windows program uses, at
// the screen's pixel density: white strokes on a clear ground.
TEST_F(SignInTable, TheQrCardShowsItsPicture) {
  // Takes the card's label that holds a pixmap; if there is none, the picture stays null and the
  // test stops before it reads pixels.
  QImage picture;
  for (const QLabel* label : screen->qrCard()->findChildren<QLabel*>())
    if (!label->pixmap().isNull()) picture = label->pixmap().toImage();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.devicePixelRatio(), qApp->devicePixelRatio());
  // Counts only pixels that are fully white and fully opaque, so the softened edges of the strokes
  // are left out.
  int white = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) == qRgba(255, 255, 255, 255)) ++white;
  // More than one pixel in twenty has to be white: a picture of 100 by 100 would need over 500. A
  // blank or failed drawing has none.
  EXPECT_GT(white, picture.width() * picture.height() / 20);
  // The middle lies between the strokes and has to be transparent, so a filled background would
  // fail here.
  EXPECT_EQ(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), 0);
}

// A toast, short or of three lines, stands in the free space: over neither the form nor the QR
// card.
TEST_F(SignInTable, ToastsCoverNeitherTheFormNorTheQrCard) {
  // Gives a widget's rectangle in the screen's coordinates, since widgets with different parents
  // cannot be compared by their own positions.
  const auto area = [&](const QWidget* view) {
    return QRect(view->mapTo(screen.get(), QPoint(0, 0)), view->size());
  };
  for (const QString& text : {QString("Wrong user name or password."),
                              QString("The server could not be reached. ").repeated(3)}) {
    // A new host for each text, so the first toast is gone before the second is measured.
    ToastHost toasts(ctx(), screen.get());
    toasts.setGeometry(screen->rect());
    const QRect shown = area(toasts.show(text, kErrorToastColor, std::chrono::seconds(5)));
    EXPECT_TRUE(screen->rect().contains(shown)) << text.toStdString();
    for (const QWidget* view : std::initializer_list<const QWidget*>{
             screen->qrCard(), screen->username(), screen->password(), screen->button()})
      EXPECT_FALSE(shown.intersects(area(view)))
          << view->objectName().toStdString() << " under the toast " << text.toStdString();
  }
}

// A short window (a scale of two leaves 452 of 760) keeps the form whole: the fields apart and
// the button inside the screen.
TEST_F(SignInTable, AShortWindowKeepsTheFormWhole) {
  // The root sets the units from the window: the heights shrink, the fonts stay.
  ctx().get<ScreenUtil>().setWindowSize(QSizeF(400, 452));
  // Built after the units have changed, because the fixture's own screen was made before that.
  screen = std::make_unique<SignInScreen>(ctx());
  screen->resize(400, 452);
  screen->show();
  // Lets the pending layout run, so that the rectangles below are the final ones.
  QApplication::processEvents();
  const auto area = [&](const QWidget* view) {
    return QRect(view->mapTo(screen.get(), QPoint(0, 0)), view->size());
  };
  // Rectangles that only touch do not intersect, so the parts may stand edge to edge but may not
  // share a pixel.
  EXPECT_FALSE(area(screen->username()).intersects(area(screen->password())));
  EXPECT_FALSE(area(screen->password()).intersects(area(screen->button())));
  EXPECT_TRUE(screen->rect().contains(area(screen->button())));
  EXPECT_FALSE(area(screen->button()).intersects(area(screen->qrCard())));
}

// The trimming happens between the field and the session: the field keeps all six characters of
// the pasted user name, the session gets the four of "demo".
TEST_F(SignInTable, PastedTabsReachTheControllerTrimmed) {
  paste(screen->username(), "\tdemo\t");
  paste(screen->password(), "\nsecret\t");
  EXPECT_EQ(session().usernameInput(), "demo");
  EXPECT_EQ(session().passwordInput(), "secret");
  EXPECT_TRUE(screen->button()->enabledLook());
  // What the field shows is what was typed; it masks the password.
  EXPECT_EQ(screen->username()->text(), "\tdemo\t");
  EXPECT_EQ(screen->password()->echoMode(), QLineEdit::Password);
}

// While a login is under way, neither the button nor Enter may start another one.
TEST_F(SignInTable, ASecondPressInFlightSendsNothing) {
  QTest::keyClicks(screen->username(), "demo");
  QTest::keyClicks(screen->password(), "demo");
  const std::size_t before = logins();
  QTest::mouseClick(screen->button(), Qt::LeftButton);
  // The test stops here if the login is not in flight, since the presses below would then prove
  // nothing about a second press.
  ASSERT_EQ(session().loginStatus(), ReqStatus::LOADING);
  QTest::mouseClick(screen->button(), Qt::LeftButton);
  QTest::keyClick(screen->password(), Qt::Key_Return);
  settleLogin();
  EXPECT_EQ(logins() - before, 1u);
}

TEST_F(SignInTable, DemoAccountReachesHomeAndClearsTheInputs) {
  // Replaces the refusal set by the fixture, so that this login succeeds.
  answerPayload("/login", "demo_dashboard.payload");
  answerPayload("/dashboard", "demo_dashboard.payload");
  QTest::keyClicks(screen->username(), "demo");
  QTest::keyClicks(screen->password(), "demo");
  QTest::mouseClick(screen->button(), Qt::LeftButton);
  // Compares the whole route list, so home has to be the only route left, with no sign-in screen
  // under it.
  ASSERT_TRUE(runUntil([&] { return ui.routes == std::vector<std::string>{"/HOME_ROUTE"}; }));
  // Home can appear before the login has ended, so the rest is awaited before the inputs are read.
  settleLogin();
  EXPECT_TRUE(session().usernameInput().empty());
  EXPECT_TRUE(session().passwordInput().empty());
  // A new sign-in screen starts empty, whatever the old one showed.
  SignInScreen fresh(ctx());
  EXPECT_TRUE(fresh.username()->text().isEmpty());
  EXPECT_FALSE(fresh.button()->enabledLook());
}

// Answers each change of password with success. Tests use the screen opened by the constructor or
// call open() for another visit.
class ChangePasswordTable : public EntryFixture {
 protected:
  ChangePasswordTable() {
    backend.answer(api("/change-password"),
                   testing::CannedAnswer::json(200, R"({"message":"changed"})"));
    open();
  }
  // A visit of the screen: new fields.
  void open() {
    // The old screen goes before the new one is built; the assignment alone would have both alive
    // for a moment.
    screen.reset();
    screen = std::make_unique<ChangePasswordScreen>(ctx());
    screen->resize(400, 760);
    screen->show();
    screen->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(screen.get()));
  }
  ~ChangePasswordTable() override { screen.reset(); }

  std::size_t changes() { return requests("/change-password"); }
  void settleChange() {
    ASSERT_TRUE(runUntil([&] { return session().changePasswordStatus() != ReqStatus::LOADING; }));
    settle();
  }
  // The order is that of the form, and the table's enterIn is an index into it.
  std::vector<AppTextField*> fields() const {
    return {screen->current(), screen->fresh(), screen->repeat()};
  }

  std::unique_ptr<ChangePasswordScreen> screen;
};

TEST_F(ChangePasswordTable, Rules) {
  struct Case {
    const char* name;
    QString current, fresh, repeat;
    int enterIn;  // -1: the button; else the field's index
    bool lit;
    std::vector<std::string> toasts;
    std::size_t sent;
  };
  // The button lights when the three fields hold text, whether or not the new passwords agree.
  // "Secret" and "secret" therefore give a lit button, but the press ends in a toast and sends
  // nothing. An empty current password stops the press without a toast.
  const Case cases[] = {
      {"all empty", "", "", "", -1, false, {}, 0},
      {"empty current, whatever the others", "", "n1", "n1", -1, false, {}, 0},
      {"empty current, Enter in the repetition", "", "n1", "n1", 2, false, {}, 0},
      {"a case difference counts",
       "c",
       "Secret",
       "secret",
       -1,
       true,
       {"error:t:newPassAndConfNewPassIsWrong"},
       0},
      {"Enter in the current field moves on", "c", "n1", "n1", 0, true, {}, 0},
      {"Enter in the new field moves on", "c", "n1", "n1", 1, true, {}, 0},
      {"Enter in the repetition sends", "c", "n1", "n1", 2, true, {}, 1},
      {"the button sends", "c", "n1", "n1", -1, true, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Values and status left by the row before are reset ahead of open(), so that the new screen
    // starts from a clean session.
    arrange(ctx()).currentPassword() = "";
    arrange(ctx()).newPassword() = "";
    arrange(ctx()).repeatNewPassword() = "";
    arrange(ctx()).changePasswordStatus() = ReqStatus::INITIAL;
    open();
    ui.events.clear();
    const std::size_t before = changes();

    QTest::keyClicks(screen->current(), c.current);
    QTest::keyClicks(screen->fresh(), c.fresh);
    QTest::keyClicks(screen->repeat(), c.repeat);
    EXPECT_EQ(screen->button()->enabledLook(), c.lit);
    if (c.enterIn < 0) {
      QTest::mouseClick(screen->button(), Qt::LeftButton);
    } else {
      auto* field = fields()[static_cast<std::size_t>(c.enterIn)];
      field->setFocus();
      QTest::keyClick(field, Qt::Key_Return);
      // Enter in field 0 or 1 has to move the focus to the next field; in field 2, the last, it
      // sends.
      if (c.enterIn < 2) {
        EXPECT_TRUE(fields()[static_cast<std::size_t>(c.enterIn) + 1]->hasFocus());
      }
    }
    settleChange();
    std::vector<std::string> toasts;
    for (const auto& e : ui.events)
      if (e.rfind("error:", 0) == 0) toasts.push_back(e);
    EXPECT_EQ(toasts, c.toasts);
    EXPECT_EQ(changes() - before, c.sent);
    // Only rows that send a request are answered with success, and success leads home.
    if (c.sent) {
      EXPECT_EQ(navigation().back(), "offAllNamed:/HOME_ROUTE");
    }
  }
}

TEST_F(ChangePasswordTable, PastedTabsAndASecondPressInFlight) {
  paste(screen->current(), "\told\t");
  paste(screen->fresh(), "new\n");
  paste(screen->repeat(), "\tnew");
  // The pasted "new\n" and "\tnew" differ as typed but both reach the session as "new", so they
  // match and the change can be sent.
  EXPECT_EQ(session().currentPassword(), "old");
  EXPECT_EQ(session().newPassword(), "new");
  EXPECT_EQ(session().repeatNewPassword(), "new");
  for (auto* field : fields()) {
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  }
  const std::size_t before = changes();
  QTest::mouseClick(screen->button(), Qt::LeftButton);
  // As with the login, the presses below mean something only while the first request is still
  // open.
  ASSERT_EQ(session().changePasswordStatus(), ReqStatus::LOADING);
  QTest::mouseClick(screen->button(), Qt::LeftButton);
  QTest::keyClick(screen->repeat(), Qt::Key_Return);
  settleChange();
  EXPECT_EQ(changes() - before, 1u);
  // The next visit starts with empty fields and the button unlit.
  ChangePasswordScreen next(ctx());
  for (auto* field : {next.current(), next.fresh(), next.repeat()})
    EXPECT_TRUE(field->text().isEmpty());
  EXPECT_FALSE(next.button()->enabledLook());
}

}  // namespace
}  // namespace app::test

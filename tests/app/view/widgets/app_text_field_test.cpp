/*
 * Pins down the rules of a text field at two levels. Tables first drive the free functions alone:
 * stripSpaces removes spaces, acceptEdit decides what an edit leaves in the field, and
 * directionFor picks the side a text starts from. The fixture tests then build a live field on the
 * fixture's context, feed it key events or a paste, and read back its text, callbacks, direction
 * and alignment. A change to a rule should therefore show up in its table before it shows up in
 * the widget.
 */
#include "app/view/widgets/app_text_field.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>

#include "tests/app/view/widgets/widgets_special_fixture.h"

namespace app {
namespace {

using test::WidgetsSpecialTest;

// Just the plain space U+0020 is removed. Tab, newline and the no-break space stay, so the rule is
// narrower than a general white-space test; a text of spaces alone becomes empty.
TEST(AppTextFieldRules, SpacesAreDroppedAndOtherWhiteSpaceStays) {
  struct Case {
    QString in, out;
  };
  const std::vector<Case> cases = {
      {"a b", "ab"},
      {"  lead and trail  ", "leadandtrail"},
      {"tab\there", "tab\there"},
      {"new\nline", "new\nline"},
      {QString::fromUtf8("no\u00A0break"), QString::fromUtf8("no\u00A0break")},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stripSpaces(c.in), c.out) << c.in.toStdString();
  }
}

// acceptEdit receives the text before the edit, the whole text after it and the cap, and returns
// what the field keeps. The cap counts characters, not UTF-16 units: 31 emoji, 62 units long, are
// cut to 30 emoji, which are 60 units.
TEST(AppTextFieldRules, EditsAreCutAtThirtyCharacters) {
  const QString thirty(30, QLatin1Char('x'));
  const QString emoji = QString::fromUtf8("\U0001F600");  // one character, two UTF-16 units
  struct Case {
    const char* name;
    QString before, edited, after;
  };
  // Stripping comes before cutting: the spaced alphabet is 59 characters long, and cutting it at
  // 30 first would leave 15 letters instead of 30. In a full field the old text wins over the cut
  // one: "z" put before thirty x gives the thirty x back, not "z" and 29 x.
  const std::vector<Case> cases = {
      {"typing up to the cap", QString(29, 'x'), thirty, thirty},
      {"the 31st character is refused", thirty, thirty + "y", thirty},
      {"a space does not count", QString(29, 'x'), QString(29, 'x') + " y", QString(29, 'x') + "y"},
      {"a long paste is cut", "", QString(40, 'p'), QString(30, 'p')},
      {"a paste with spaces is stripped first", "",
       "a b c d e f g h i j k l m n o p q r s t u v w x y z 1 2 3 4",
       "abcdefghijklmnopqrstuvwxyz1234"},
      {"a paste into a full field changes nothing", thirty, "z" + thirty, thirty},
      {"a pair is never split", "", QString(29, 'x') + emoji + emoji, QString(29, 'x') + emoji},
      {"thirty emoji fit", "", emoji.repeated(31), emoji.repeated(30)},
  };
  for (const auto& c : cases) {
    const QString after = acceptEdit(c.before, c.edited, AppTextField::kMaxCharacters);
    EXPECT_EQ(after, c.after) << c.name;
    // A cut never leaves half of a surrogate pair behind.
    if (!after.isEmpty()) {
      // back() must not be called on an empty string, which is why this sits behind the check.
      EXPECT_FALSE(after.back().isHighSurrogate()) << c.name;
    }
  }
}

// Digits, punctuation and scripts such as Chinese do not decide; the scan goes on to the next
// letter, and a text with no deciding letter is left to right. Unicode itself counts Chinese as
// strongly left to right, so a general bidi function would give another answer for "你好 سلام".
TEST(AppTextFieldRules, DirectionFollowsTheFirstStrongLetter) {
  struct Case {
    QString text;
    Qt::LayoutDirection direction;
  };
  const std::vector<Case> cases = {
      {QString::fromUtf8("سلام abc"), Qt::RightToLeft},
      {QString::fromUtf8("abc سلام"), Qt::LeftToRight},
      {QString::fromUtf8("123 abc"), Qt::LeftToRight},
      {QString::fromUtf8("123 سلام"), Qt::RightToLeft},
      {"123", Qt::LeftToRight},
      {"", Qt::LeftToRight},
      {QString::fromUtf8("!? שלום"), Qt::RightToLeft},     // Hebrew
      {QString::fromUtf8("\uFB1D"), Qt::RightToLeft},      // first of the presentation forms
      {QString::fromUtf8("\uFEFC"), Qt::RightToLeft},      // Arabic presentation form B
      {QString::fromUtf8("Ωmega سلام"), Qt::LeftToRight},  // Greek is left to right
      {QString::fromUtf8("Élan"), Qt::LeftToRight},
      {QString::fromUtf8("你好 سلام"), Qt::RightToLeft},        // other scripts are skipped
      {QString::fromUtf8("\U0001F600 سلام"), Qt::RightToLeft},  // beyond U+FFFF skipped whole
      {QString::fromUtf8("\U00010900"), Qt::LeftToRight},       // Phoenician: beyond U+FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(directionFor(c.text), c.direction) << c.text.toStdString();
  }
}

class AppTextFieldTest : public WidgetsSpecialTest {};

// Types the text one character at a time, as key presses carrying that character.
void typeText(QWidget* widget, const QString& text) {
  // Splitting at an empty separator yields an empty part at both ends beside the characters, and
  // SkipEmptyParts drops those. The parts are single UTF-16 units, so this suits texts without
  // surrogate pairs.
  for (const QString& c : text.split(QString(), Qt::SkipEmptyParts)) {
    // The key code is 0, so the letter reaches the field through the event's text alone.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, c);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, c);
    QApplication::sendEvent(widget, &release);
  }
}

// Three keys give two calls: the refused space leaves the text as it was and reports nothing.
TEST_F(AppTextFieldTest, TypingDropsSpacesAndCallsOnChangedWithTheNewText) {
  AppTextField field(ctx());
  std::vector<QString> changes;
  field.setOnChanged([&](const QString& t) { changes.push_back(t); });
  field.show();
  QTest::keyClicks(&field, "a b");
  EXPECT_EQ(field.text(), "ab");
  EXPECT_EQ(changes, (std::vector<QString>{"a", "ab"}));
}

// 31 presses give 30 calls, since the refused key changes nothing.
TEST_F(AppTextFieldTest, TheThirtyFirstTypedCharacterIsRefused) {
  AppTextField field(ctx());
  int calls = 0;
  field.setOnChanged([&](const QString&) { ++calls; });
  field.show();
  QTest::keyClicks(&field, QString(31, QLatin1Char('k')));
  EXPECT_EQ(field.text(), QString(30, QLatin1Char('k')));
  EXPECT_EQ(calls, 30);
}

TEST_F(AppTextFieldTest, APasteIsStrippedThenCut) {
  AppTextField field(ctx());
  field.show();
  // Without its spaces this is 32 letters, so the last two go. Cutting first would keep "user name
  // with spaces and more", just 25 letters once stripped.
  QGuiApplication::clipboard()->setText(QStringLiteral("user name with spaces and more letters"));
  field.paste();
  EXPECT_EQ(field.text(), QStringLiteral("usernamewithspacesandmorelette"));
}

TEST_F(AppTextFieldTest, DirectionAndAlignmentFollowTheText) {
  AppTextField field(ctx());
  field.show();
  typeText(&field, QString::fromUtf8("سلام"));
  EXPECT_EQ(field.layoutDirection(), Qt::RightToLeft);
  EXPECT_TRUE(field.alignment() & Qt::AlignRight);
  // The text really stands at the right: the cursor after it is in the right half.
  field.resize(300, 40);
  field.grab();  // lays the text out
  // Qt mirrors left and right alignment in a right-to-left widget unless AlignAbsolute is set, so
  // the flag alone does not prove the side. The cursor's place does; 150 is half the width.
  EXPECT_GT(field.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), 150);
  // Emptying the field brings the direction back to left to right, so nothing of the Persian text
  // remains for the next one.
  field.clear();
  EXPECT_EQ(field.layoutDirection(), Qt::LeftToRight);
  QTest::keyClicks(&field, "abc");
  EXPECT_EQ(field.layoutDirection(), Qt::LeftToRight);
  EXPECT_TRUE(field.alignment() & Qt::AlignLeft);
  field.grab();
  EXPECT_LT(field.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), 150);
}

// The field's direction follows its text; while empty, its hint stands where the hint's own
// language starts.
TEST_F(AppTextFieldTest, AnEmptyFieldShowsItsHintAtTheHintsStart) {
  struct Case {
    const char* hint;
    Qt::Alignment side;
  };
  for (const Case& c : {Case{"نام کاربری", Qt::AlignRight}, Case{"اسم المستخدم", Qt::AlignRight},
                        Case{"User name", Qt::AlignLeft}, Case{"", Qt::AlignLeft}}) {
    SCOPED_TRACE(c.hint);
    AppTextField field(ctx());
    field.setDecoration({.hintText = QString::fromUtf8(c.hint)});
    field.show();
    // The hint moves the alignment alone; the direction of an empty field stays left to right even
    // under a Persian hint.
    EXPECT_EQ(field.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(field.alignment() & (Qt::AlignLeft | Qt::AlignRight), c.side);
    QTest::keyClicks(&field, "abc");
    EXPECT_EQ(field.alignment() & (Qt::AlignLeft | Qt::AlignRight), Qt::AlignLeft);
    field.clear();
    // Typed text overrides the hint's side, and clearing the field gives that side back.
    EXPECT_EQ(field.alignment() & (Qt::AlignLeft | Qt::AlignRight), c.side);
  }
}

TEST_F(AppTextFieldTest, APasswordShowsAStarForEachCharacter) {
  AppTextField field(ctx());
  field.setPassword(true);
  field.show();
  // Six keys, one of them a space, leave five characters and so five stars; text() still returns
  // what was typed.
  QTest::keyClicks(&field, "s3cr t");
  EXPECT_EQ(field.text(), "s3crt");
  EXPECT_EQ(field.displayText(), "*****");
  field.setPassword(false);
  EXPECT_EQ(field.displayText(), "s3crt");
}

TEST_F(AppTextFieldTest, ReturnSubmitsAndNextMovesTheFocus) {
  QWidget form;
  auto* first = new AppTextField(ctx(), &form);
  auto* second = new AppTextField(ctx(), &form);
  second->move(0, 40);
  first->setTextInputAction(TextInputAction::next);
  QString submitted;
  first->setOnSubmitted([&](const QString& t) { submitted = t; });
  form.show();
  // A widget has the focus only inside the active window, so the checks below depend on this.
  QApplication::setActiveWindow(&form);
  first->setFocus();
  QTest::keyClicks(first, "me");
  QTest::keyClick(first, Qt::Key_Return);
  EXPECT_EQ(submitted, "me");
  EXPECT_TRUE(second->hasFocus());
}

}  // namespace
}  // namespace app

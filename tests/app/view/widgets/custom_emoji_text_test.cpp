/*
 * Checks how a text with picture names in it becomes a row of words and chips. emojiWords first
 * splits the text and resolves each name to a picture path, tested as plain data; CustomEmojiText
 * then places the results, tested through the rectangles, size hint and height it reports.
 */
#include "app/view/widgets/custom_emoji_text.h"

#include "tests/app/view/widgets/widgets_special_fixture.h"

namespace app {
namespace {

// These two builders keep the table short: a text word leaves the picture empty, and a chip leaves
// the text empty.
EmojiWord text(const char* t) { return EmojiWord{false, QString::fromUtf8(t), {}, false}; }
EmojiWord chip(const char* picture, bool transparent = false) {
  return EmojiWord{true, {}, QString::fromUtf8(picture), transparent};
}

// The text is split at single spaces, and a word starting with a colon becomes a chip. Its name
// loses its colons and goes to lower case, except mtn and mci, which are in capitals even without
// the upper flag.
TEST(CustomEmojiTextWords, WordsAndChips) {
  struct Case {
    const char* name;
    const char* in;
    bool upper;
    std::vector<EmojiWord> out;
  };
  const std::vector<Case> cases = {
      {"a name and its flag",
       "Germany :de",
       false,
       {text("Germany"), chip("assets/images/de.png")}},
      {"mtn is written in capitals", ":MTN", false, {chip("assets/images/MTN.png")}},
      {"so is mci", ":mci", false, {chip("assets/images/MCI.png")}},
      {"other names in lower case", ":IR", false, {chip("assets/images/ir.png")}},
      {"every name in capitals when asked",
       ":de :mtn",
       true,
       {chip("assets/images/DE.png"), chip("assets/images/MTN.png")}},
      {"every colon is removed", ":a:b:", false, {chip("assets/images/ab.png")}},
      {"the flash chip is transparent",
       ":ic_flash",
       false,
       {chip("assets/images/ic_flash.png", true)}},
      {"a colon inside a word is text", "a:b", false, {text("a:b")}},
      {"an empty text is one empty word", "", false, {text("")}},
      {"consecutive spaces give empty words", "a  b", false, {text("a"), text(""), text("b")}},
      {"a tab is not a separator", "a\tb", false, {text("a\tb")}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(emojiWords(QString::fromUtf8(c.in), c.upper), c.out) << c.name;
}

class CustomEmojiTextTest : public test::WidgetsSpecialTest {};

TEST_F(CustomEmojiTextTest, WordsFlowFromTheStartEdgeWithAGapAfterEach) {
  CustomEmojiText view(ctx());
  view.setText(QStringLiteral("Germany :de"));
  view.resize(300, 40);
  const auto ltr = view.wordRects();
  ASSERT_EQ(ltr.size(), 2u);
  EXPECT_EQ(ltr[0].left(), 0);
  // QRect::right() is left + width - 1, hence the + 1 before the gap.
  EXPECT_EQ(ltr[1].left(), ltr[0].right() + 1 + CustomEmojiText::kGap);
  EXPECT_EQ(ltr[1].size(), QSize(20, 20));
  // The gap after the last word counts too, so two words carry two gaps.
  EXPECT_EQ(view.sizeHint().width(), ltr[0].width() + 20 + 2 * CustomEmojiText::kGap);

  view.setLayoutDirection(Qt::RightToLeft);
  const auto rtl = view.wordRects();
  EXPECT_EQ(rtl[0].right(), 299);
  EXPECT_EQ(rtl[1].right() + 1 + CustomEmojiText::kGap, rtl[0].left());
}

TEST_F(CustomEmojiTextTest, WordsWrapOntoFurtherLines) {
  CustomEmojiText view(ctx());
  view.setText(QStringLiteral(":a :b :c :d"));
  // Two chips and their gaps fit in 48, a third does not.
  const int width = 2 * (20 + CustomEmojiText::kGap);
  view.resize(width, 100);
  const auto rects = view.wordRects();
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ(rects[1].top(), 0);
  EXPECT_EQ(rects[2].top(), 20);
  EXPECT_EQ(rects[2].left(), 0);
  // Four chips at two to a line make two lines of 20; at 1000 they share one.
  EXPECT_EQ(view.heightForWidth(width), 40);
  EXPECT_EQ(view.heightForWidth(1000), 20);
}

}  // namespace
}  // namespace app

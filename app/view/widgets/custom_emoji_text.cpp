/*
 * Lays out and paints a line of text in which words starting with a colon become small pictures.
 * emojiWords splits the text into words_, layoutFor gives each word a rectangle, and the painting
 * walks both lists by the same index. The height for a given width comes from the same layoutFor,
 * so the reserved space agrees with what is drawn. Painting also records the words, their extent
 * and their letters for the diagnostics.
 */
#include "app/view/widgets/custom_emoji_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "app/view/diagnostics/painted_texts.h"
#include "app/view/widgets/asset_picture.h"

namespace app {

std::vector<EmojiWord> emojiWords(const QString& text, bool upperCaseImages) {
  std::vector<EmojiWord> words;
  // Empty parts are kept, so two spaces in a row give an empty word that still takes its gap.
  for (const QString& word : text.split(QLatin1Char(' '))) {
    EmojiWord w;
    if (word.startsWith(QLatin1Char(':'))) {
      // ":Mtn:" loses its colons, becomes "mtn", then "MTN", and names assets/images/MTN.png;
      // ":Gift:" gives gift.png unless upperCaseImages is set.
      QString name = QString(word).remove(QLatin1Char(':')).toLower();
      if (upperCaseImages || name == QLatin1String("mtn") || name == QLatin1String("mci"))
        name = name.toUpper();
      w.isChip = true;
      w.picture = QStringLiteral("assets/images/") + name + QStringLiteral(".png");
      // This tests the word as written, not the lowered name, so the case matters.
      w.transparent = word.contains(QLatin1String("ic_flash"));
    } else {
      w.text = word;
    }
    words.push_back(std::move(w));
  }
  return words;
}

CustomEmojiText::CustomEmojiText(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("CustomEmojiText"));
  font_ = font();
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  words_ = emojiWords(text_, upperCaseImages_);
}

void CustomEmojiText::setText(const QString& text, bool upperCaseImages) {
  // An unchanged text costs no new layout or repaint.
  if (text == text_ && upperCaseImages == upperCaseImages_ && !words_.empty()) return;
  text_ = text;
  upperCaseImages_ = upperCaseImages;
  words_ = emojiWords(text_, upperCaseImages_);
  // The size hints depend on the words, so the parent layout has to ask for them again.
  updateGeometry();
  update();
}

void CustomEmojiText::setTextStyle(const QFont& font, const QColor& color) {
  font_ = font;
  color_ = color;
  updateGeometry();
  update();
}

QSize CustomEmojiText::wordSize(const EmojiWord& word) const {
  if (word.isChip) return {kChipSize, kChipSize};
  const QFontMetrics metrics(font_);
  return {metrics.horizontalAdvance(word.text), metrics.height()};
}

// x runs from the start side of the line in both directions and is mirrored only when a rectangle
// is made. A width of zero or less turns wrapping off, so everything stands on one line.
CustomEmojiText::Layout CustomEmojiText::layoutFor(int width) const {
  Layout layout;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  int x = 0, y = 0, lineHeight = 0;
  std::vector<std::pair<size_t, int>> line;  // word index, line height so far
  std::vector<QSize> sizes;
  for (const EmojiWord& word : words_) sizes.push_back(wordSize(word));
  layout.rects.resize(words_.size());
  for (size_t i = 0; i < words_.size(); ++i) {
    const QSize s = sizes[i];
    // A word and its gap; a line that already holds something wraps when they do not fit.
    if (x > 0 && width > 0 && x + s.width() + kGap > width) {
      // The gap counts even after the last word: with a gap of 4, say, words of 60 and 40 in a
      // width of 100 need 64 + 40 + 4 = 108, so the second one wraps. A word wider than the whole
      // line gets its own line and sticks out.
      y += lineHeight;
      x = 0;
      lineHeight = 0;
    }
    // In a width of 100, a first word 30 wide starts at 70 when the line runs right to left.
    const int left = rtl ? width - x - s.width() : x;
    layout.rects[i] = QRect(QPoint(left, y), s);
    x += s.width() + kGap;
    lineHeight = std::max(lineHeight, s.height());
  }
  layout.height = y + lineHeight;
  return layout;
}

int CustomEmojiText::heightForWidth(int width) const { return layoutFor(width).height; }

// The preferred size is the whole text on one line, with the tallest word as its height.
QSize CustomEmojiText::sizeHint() const {
  int width = 0, height = 0;
  for (const EmojiWord& word : words_) {
    const QSize s = wordSize(word);
    width += s.width() + kGap;
    height = std::max(height, s.height());
  }
  return {width, height};
}

// The widest single word with its gap is the narrowest width at which no word sticks out.
QSize CustomEmojiText::minimumSizeHint() const {
  int width = 0, height = 0;
  for (const EmojiWord& word : words_) {
    const QSize s = wordSize(word);
    width = std::max(width, s.width() + kGap);
    height = std::max(height, s.height());
  }
  return {width, height};
}

// Wrapping and mirrored positions depend on the width, so the whole widget is painted anew.
void CustomEmojiText::resizeEvent(QResizeEvent*) { update(); }

void CustomEmojiText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(font_);
  const Layout layout = layoutFor(width());
  // What is drawn, named for the view dump: the words as written (a chip by its tag), the box
  // the text words' strokes take, and where their letters stand.
  const QStringList written = text_.split(QLatin1Char(' '));
  QStringList drawn;
  QRect extent;
  StandingLetters letters;
  constexpr int kFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  // The painter turns the start side round in a right-to-left line: a word a little wider than
  // its place spills over its start, which is where it is measured.
  const int measured =
      int(QStyle::visualAlignment(painter.layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter)) |
      Qt::TextSingleLine;
  for (size_t i = 0; i < words_.size(); ++i) {
    const EmojiWord& word = words_[i];
    const QRect r = layout.rects[i];
    if (!word.isChip) {
      painter.setPen(color_);
      painter.drawText(r, kFlags, word.text);
      drawn << word.text;
      // Blank words have no strokes to measure, but they stay in the list of drawn words.
      if (!word.text.trimmed().isEmpty()) {
        extent |= inkExtent(font_, r, measured, word.text);
        const StandingLetters standing =
            standingLetters(word.text, font_, painter.layoutDirection(), r.left());
        letters.insert(letters.end(), standing.begin(), standing.end());
      }
      continue;
    }
    // The text was split at the same spaces as words_, so index i is the same word in both.
    drawn << (i < size_t(written.size()) ? written[qsizetype(i)] : QString());
    QPainterPath clip;
    clip.addRoundedRect(r, 5, 5);
    // save and restore confine the rounded clip to this chip; otherwise the words after it would
    // be clipped away.
    painter.save();
    painter.setClipPath(clip);
    if (!word.transparent) painter.fillRect(r, Qt::white);
    // If the picture is missing, the chip keeps its place and shows only its white ground, or
    // nothing when transparent.
    const QPixmap picture = assetPixmap(context_, word.picture);
    if (!picture.isNull()) painter.drawPixmap(r, picture);
    painter.restore();
  }
  noteDrawnText(*this, {drawn.join(QLatin1Char(' ')), extent, font_,
                        showsName(*this) ? leftToRight(std::move(letters)) : QString()});
}

}  // namespace app

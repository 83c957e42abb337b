#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <vector>

namespace app {

class Context;

// One word of an emoji text: a text in the caller's style, or a picture chip.
struct EmojiWord {
  bool isChip = false;
  QString text;              // the word as written (a text word)
  QString picture;           // "assets/images/<name>.png" (a chip)
  bool transparent = false;  // a chip without its white box
  bool operator==(const EmojiWord&) const = default;
};

// The words of `text`, split at every U+0020 (consecutive spaces give empty words). A word that
// starts with ":" is a chip named by the word without its ":"s, in lower case ("mtn" and "mci",
// and every name when `upperCaseImages`, in capitals).
std::vector<EmojiWord> emojiWords(const QString& text, bool upperCaseImages);

// The text whose ":name" words are small pictures; every word is followed by a 4-wide gap and
// the words wrap from the start edge (the right edge in a right-to-left layout).
class CustomEmojiText : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGap = 4;
  static constexpr int kChipSize = 20;

  CustomEmojiText(Context& context, QWidget* parent = nullptr);

  // Rebuilds the words when the text, style or casing changed.
  void setText(const QString& text, bool upperCaseImages = false);
  void setTextStyle(const QFont& font, const QColor& color);
  const QString& text() const { return text_; }
  const QColor& textColor() const { return color_; }
  const std::vector<EmojiWord>& words() const { return words_; }
  // Where each word stands, in the order of words(), for the current width.
  std::vector<QRect> wordRects() const { return layoutFor(width()).rects; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Layout {
    std::vector<QRect> rects;
    int height = 0;
  };
  Layout layoutFor(int width) const;
  QSize wordSize(const EmojiWord& word) const;

  Context& context_;
  QString text_;
  bool upperCaseImages_ = false;
  QFont font_;
  QColor color_ = Qt::white;
  std::vector<EmojiWord> words_;
};

}  // namespace app

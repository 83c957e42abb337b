/*
 * Filters what the user enters in a single-line field and keeps its direction in step with the
 * text. A user edit arrives through textEdited, goes through acceptEdit together with accepted_,
 * is written back if it was altered, and is then reported to the callback and the signal. A text
 * set by the program skips this filter and comes in through textChanged alone. The free functions
 * hold the text rules and need no widget.
 */
#include "app/view/widgets/app_text_field.h"

#include <QSignalBlocker>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "app/core/context.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"

namespace app {

QString stripSpaces(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (c != QLatin1Char(' ')) out.append(c);
  }
  return out;
}

int characterCount(const QString& text) {
  if (text.isEmpty()) return 0;
  // The finder starts at position 0, so each step passes one whole character: an "e" followed by a
  // combining accent counts as 1, though it is two QChars.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

QString truncateCharacters(const QString& text, int max) {
  if (max <= 0) return {};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  qsizetype end = 0;
  while (count < max) {
    const qsizetype next = finder.toNextBoundary();
    // The text ended before the limit was reached, so nothing has to be cut.
    if (next == -1) return text;
    end = next;
    ++count;
  }
  return text.left(end);
}

QString acceptEdit(const QString& before, const QString& edited, int max) {
  const QString stripped = stripSpaces(edited);
  if (characterCount(stripped) <= max) return stripped;
  // With max 30, a letter typed into 30 characters makes 31 and the old text comes back unchanged;
  // 5 characters pasted at the end of 28 make 33, of which the first 30 stay.
  if (characterCount(before) >= max) return before;
  return truncateCharacters(stripped, max);
}

Qt::LayoutDirection directionFor(const QString& text) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t cp = text.at(i).unicode();
    // A pair is read as one code point and its second half skipped. The ranges below all lie under
    // 0x10000, so an emoji decides nothing, just like a digit or a punctuation mark.
    if (QChar::isHighSurrogate(cp) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      ++i;
    }
    if ((cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) ||
        (cp >= 0xFE70 && cp <= 0xFEFF))
      return Qt::RightToLeft;
    if ((cp >= 0x41 && cp <= 0x5A) || (cp >= 0x61 && cp <= 0x7A) || (cp >= 0xC0 && cp <= 0x2AF) ||
        (cp >= 0x370 && cp <= 0x4FF))
      return Qt::LeftToRight;
  }
  // Reached when no letter decided: "123" and an empty text run left to right.
  return Qt::LeftToRight;
}

AppTextField::AppTextField(Context& context, QWidget* parent)
    : QLineEdit(parent), context_(context) {
  setObjectName(QStringLiteral("AppTextField"));
  QFont f = font();
  f.setFamily(QString::fromStdString(context_.get<AppFonts>().appFont()));
  // QFont accepts only pixel sizes above zero, so a very small scale still gives 1.
  f.setPixelSize(std::max(1, qRound(context_.get<ScreenUtil>().sp(17))));
  setFont(f);
  setFrame(false);
  setDecoration({});
  connect(this, &QLineEdit::textEdited, this, &AppTextField::onEdited);
  // A text set by the program (clear(), say) also sets the direction.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
    // setText clears the modified flag, so a text set by the program becomes the one the next edit
    // is compared with.
    if (!isModified() || t == accepted_) accepted_ = t;
    followDirection();
  });
  connect(this, &QLineEdit::returnPressed, this, [this] {
    // The callback runs before the focus moves, so it still finds the focus in this field.
    if (onSubmitted_) onSubmitted_(text());
    if (action_ == TextInputAction::next) focusNextChild();
  });
  followDirection();
}

void AppTextField::onEdited(const QString& edited) {
  const QString result = acceptEdit(accepted_, edited, kMaxCharacters);
  if (result != edited) {
    // Keep the cursor where the user left it, less the characters dropped before it.
    const int cursor = cursorPosition();
    // When the old text is restored, the cursor goes back by the length the edit added: a letter
    // typed at 5 of a full field puts it at 6, and 6 - 1 gives 5. Otherwise only spaces before the
    // cursor count: "ab cd" with the cursor at 5 becomes "abcd" with it at 4. The clamp below
    // covers a text that was cut shorter.
    const int newCursor = result == accepted_
                              ? cursor - static_cast<int>(edited.size() - accepted_.size())
                              : static_cast<int>(stripSpaces(edited.left(cursor)).size());
    // Without the blocker, setText would emit textChanged for the corrected text in the middle of
    // this handler.
    QSignalBlocker block(this);
    setText(result);
    setCursorPosition(std::clamp(newCursor, 0, static_cast<int>(result.size())));
  }
  const bool changedText = result != accepted_;
  accepted_ = result;
  followDirection();
  // A refused edit returns accepted_ itself, so neither the callback nor the signal hears of it.
  if (!changedText) return;
  if (onChanged_) onChanged_(result);
  emit changed(result);
}

void AppTextField::followDirection() {
  const Qt::LayoutDirection direction = directionFor(text());
  setLayoutDirection(direction);
  // An empty field shows its hint where the hint's language starts (a Persian hint at the
  // right); the first letter typed then sets the side.
  const bool right = text().isEmpty() ? directionFor(placeholderText()) == Qt::RightToLeft
                                      : direction == Qt::RightToLeft;
  // Absolute: a right-to-left widget would otherwise mirror the alignment back to the left.
  setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
}

void AppTextField::setDecoration(const AppTextFieldDecoration& decoration) {
  decoration_ = decoration;
  setPlaceholderText(decoration.hintText);
  followDirection();
  const QColor fill =
      decoration.fillColor ? QColor::fromRgba(*decoration.fillColor) : QColor(Qt::transparent);
  // fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would drop. The
  // default is white at 0x61, 97 of 255, about 38 percent opaque.
  const QColor hint = QColor::fromRgba(decoration.hintColor.value_or(0x61FFFFFF));
  const int radius = qRound(context_.get<ScreenUtil>().r(decoration.borderRadius));
  setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: %2px; "
                               "padding: 0 8px; color: white; lineedit-password-character: 42; }")
                    .arg(fill.name(QColor::HexArgb))
                    .arg(radius));
  QPalette p = palette();
  p.setColor(QPalette::PlaceholderText, hint);
  setPalette(p);
}

void AppTextField::setPassword(bool isPassword) {
  setEchoMode(isPassword ? QLineEdit::Password : QLineEdit::Normal);
}

}  // namespace app

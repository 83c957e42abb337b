#include "app/view/screens/update/release_note_text.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include "app/view/diagnostics/painted_texts.h"

namespace app {

ReleaseNoteText::ReleaseNoteText(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), maxLines_(maxLines) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QStringList ReleaseNoteText::linesFor(int width) const {
  QStringList lines;
  if (width <= 0) return {text_};
  // A real line break starts a new line.
  QString laid = text_;
  laid.replace(QChar('\n'), QChar::LineSeparator);
  QTextLayout layout(laid, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(layoutDirection());
  layout.setTextOption(option);
  layout.beginLayout();
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (lines.size() + 1 == maxLines_) {
      // The last allowed line takes the rest of the text, cut to the width.
      const QString rest = laid.mid(line.textStart()).replace(QChar::LineSeparator, ' ');
      lines << fontMetrics().elidedText(rest, Qt::ElideRight, width);
      break;
    }
    lines << laid.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
  }
  layout.endLayout();
  if (lines.isEmpty()) lines << QString();
  return lines;
}

int ReleaseNoteText::heightForWidth(int width) const {
  return int(linesFor(width).size()) * fontMetrics().lineSpacing();
}

QSize ReleaseNoteText::sizeHint() const {
  return {fontMetrics().horizontalAdvance(text_), heightForWidth(width() > 0 ? width() : 200)};
}

QSize ReleaseNoteText::minimumSizeHint() const { return {10, fontMetrics().lineSpacing()}; }

void ReleaseNoteText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(Qt::white);
  const int spacing = fontMetrics().lineSpacing();
  int y = 0;
  const Qt::Alignment align = Qt::AlignLeading | Qt::AlignTop;
  std::vector<PaintedText> painted;
  for (const QString& line : linesFor(width())) {
    // A line reads in its own direction (an English note keeps its full stop at its end); it
    // stands at the screen's start edge.
    p.setLayoutDirection(line.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    const int flags = int(QStyle::visualAlignment(layoutDirection(), align));
    p.drawText(QRect(0, y, width(), spacing), flags, line);
    painted.push_back({QRect(0, y, width(), spacing), line, QColor(Qt::white), font(), flags});
    y += spacing;
  }
  notePaintedTexts(*this, painted);
}

}  // namespace app

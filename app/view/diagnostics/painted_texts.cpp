/*
 * Keeps notes of what a view painted as dynamic properties on the widget itself, so they vanish
 * with it and need no registry. A view writes its notes while painting and the dump reads them
 * back later; both sides rely on the same field order. The remaining functions measure text: the
 * box its ink fills, and the order in which its letters stand on the screen.
 */
#include "app/view/diagnostics/painted_texts.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QTextLayout>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace app {

namespace {

constexpr const char* kProperty = "orvantaPaintedTexts";
constexpr const char* kDrawnProperty = "orvantaDrawnText";
constexpr const char* kNameProperty = "orvantaShowsName";

}  // namespace

// Replaces the earlier list as a whole, so texts no longer drawn disappear; an empty vector clears
// it.
void notePaintedTexts(QWidget& view, const std::vector<PaintedText>& texts) {
  QVariantList list;
  for (const PaintedText& t : texts)
    list << QVariant(QVariantList{t.area, t.text, t.color, t.font, t.flags});
  view.setProperty(kProperty, list);
}

std::vector<PaintedText> paintedTexts(const QWidget& view) {
  std::vector<PaintedText> out;
  for (const QVariant& entry : view.property(kProperty).toList()) {
    const QVariantList parts = entry.toList();
    // Entries without exactly the five fields written above are skipped. A view that never noted
    // anything yields an empty list.
    if (parts.size() != 5) continue;
    out.push_back({parts[0].toRect(), parts[1].toString(), parts[2].value<QColor>(),
                   parts[3].value<QFont>(), parts[4].toInt()});
  }
  return out;
}

void noteDrawnText(QWidget& view, const DrawnText& drawn) {
  view.setProperty(kDrawnProperty,
                   QVariantList{drawn.text, drawn.extent, drawn.font, drawn.reading});
}

std::optional<DrawnText> drawnText(const QWidget& view) {
  const QVariantList parts = view.property(kDrawnProperty).toList();
  // A view without a note gives an empty list here, and so no value.
  if (parts.size() != 4) return std::nullopt;
  return DrawnText{parts[0].toString(), parts[1].toRect(), parts[2].value<QFont>(),
                   parts[3].toString()};
}

QRect inkExtent(const QFont& font, const QRect& area, int flags, const QString& text) {
  const QFontMetrics metrics(font);
  QRect needed = metrics.boundingRect(area, flags, text);
  const QRect ink = metrics.tightBoundingRect(text);
  // The ink box is relative to the baseline, with negative values above it. With ascent 20 and
  // descent 5, a line box from 0 to 24 and ink from -14 to 3 give 6 to 22.
  needed.setTop(needed.top() + metrics.ascent() + ink.top());
  needed.setBottom(needed.bottom() - metrics.descent() + ink.bottom());
  return needed;
}

StandingLetters standingLetters(const QString& text, const QFont& font,
                                Qt::LayoutDirection direction, double left) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setTextDirection(direction);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (!line.isValid()) {
    layout.endLayout();
    return {};
  }
  line.setLineWidth(std::numeric_limits<int>::max() / 4);
  layout.endLayout();
  // Measured from the line's first stroke on the left: a right-to-left line stands at the far
  // side of its width.
  const double start = line.naturalTextRect().left();
  StandingLetters out;
  for (int i = 0; i < text.size(); ++i) {
    // Spaces and punctuation are left out. The test sees one UTF-16 unit at a time, so characters
    // stored as surrogate pairs are left out too.
    if (!text[i].isLetterOrNumber()) continue;
    QRectF place;
    for (const QGlyphRun& run : layout.glyphRuns(i, 1)) place |= run.boundingRect();
    if (place.isNull()) continue;
    // With `left` 10, a line starting at 300 and a letter centred on 304, the letter stands at 14.
    out.emplace_back(left + place.center().x() - start, text[i]);
  }
  return out;
}

QString leftToRight(StandingLetters letters) {
  // Letters with the same centre keep their order in the text, because the sort is stable.
  std::stable_sort(letters.begin(), letters.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  QString out;
  for (const auto& [x, letter] : letters) out += letter;
  return out;
}

void markAsName(QWidget& view) { view.setProperty(kNameProperty, true); }

// A view never marked has no such property, which reads as false.
bool showsName(const QWidget& view) { return view.property(kNameProperty).toBool(); }

}  // namespace app

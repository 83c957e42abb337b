#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace app {

// A text a view draws itself (no label holds it): where in the view, what, in which colour, and
// in which font and alignment (so its painted extent can be measured against its area).
struct PaintedText {
  QRect area;
  QString text;
  QColor color;
  QFont font;
  int flags = Qt::AlignCenter;
};

// A view that draws texts itself names them as it draws them, so that the view dump lists them
// beside the labels' texts (and a walk measures them as it measures a label).
void notePaintedTexts(QWidget& view, const std::vector<PaintedText>& texts);
std::vector<PaintedText> paintedTexts(const QWidget& view);

// What a view drew of its own text (the one the dump names on the view's own line) at its last
// paint: the text as drawn (cut short, if it was), the box its strokes take in the view, and the
// font. A view that lays its text out itself names it so, since the dump cannot lay it out as
// the view does.
// For a name (see markAsName) also its letters and digits in the order they stand on the screen
// from left to right.
struct DrawnText {
  QString text;
  QRect extent;
  QFont font;
  QString reading;
};
void noteDrawnText(QWidget& view, const DrawnText& drawn);
std::optional<DrawnText> drawnText(const QWidget& view);

// The box the strokes of `text` take when drawn in `font` into `area` with `flags`: as wide as
// its lines advance, as tall as their ink (a script's tall line box may leave its area while no
// stroke does).
QRect inkExtent(const QFont& font, const QRect& area, int flags, const QString& text);

// The letters and digits of `text` as a text layout in `font` and `direction` sets them in a
// line that starts at `left`, each with the middle of the place it takes across.
using StandingLetters = std::vector<std::pair<double, QChar>>;
StandingLetters standingLetters(const QString& text, const QFont& font,
                                Qt::LayoutDirection direction, double left);
// Those letters read from left to right.
QString leftToRight(StandingLetters letters);

// A view that shows a name (a server's, a country's) is marked so: the dump then says in which
// order the name's letters and digits stand on the screen.
void markAsName(QWidget& view);
bool showsName(const QWidget& view);

}  // namespace app

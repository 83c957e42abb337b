#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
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

}  // namespace app

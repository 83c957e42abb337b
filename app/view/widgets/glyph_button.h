#pragma once

#include <QAbstractButton>
#include <functional>

#include "app/core/constant/hex_color.h"

namespace app {

// The small drawn icons of the settings pages.
enum class Glyph { plus, more, moreHorizontal, remove, copy, globe, arrowDown };

// A flat icon button: the glyph in one colour on a transparent ground, with a round press shade.
class GlyphButton : public QAbstractButton {
 public:
  GlyphButton(Glyph glyph, Argb color, int iconSize, int padding, QWidget* parent = nullptr);
  Glyph glyph() const { return glyph_; }
  Argb color() const { return color_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Glyph glyph_;
  Argb color_;
  int iconSize_;
  int padding_;
};

// Paints a glyph into the square.
void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& square, const QColor& color);

}  // namespace app

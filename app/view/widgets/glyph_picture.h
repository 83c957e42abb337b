#pragma once

#include <QBrush>
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/core/constant/hex_color.h"
#include "app/view/diagnostics/painted_texts.h"

class QPainter;

namespace app {

// The pictures the screens name by asset path ("assets/images/ic_ping.svg", ...), drawn as
// vector glyphs; the path stays on the widget as its "picture" property. A tint, when given,
// colours the whole glyph; several colours colour it with a gradient.
class GlyphPicture : public QWidget {
 public:
  GlyphPicture(const QString& asset, QSize size, QWidget* parent = nullptr);

  void setAsset(const QString& asset);
  const QString& asset() const { return asset_; }
  void setTint(std::optional<QColor> tint);
  // One colour is a tint; more spread evenly from the top-left to the bottom-right corner.
  void setColors(const std::vector<Argb>& colors);
  // Drawn blended with a grey in colour mode (the provider rows that are not chosen).
  void setGreyed(bool greyed);
  bool greyed() const { return greyed_; }

  // Paints the glyph of `asset` into `box`; the text it draws, if any (a provider's initials),
  // in the painter's coordinates.
  static std::optional<PaintedText> paintAsset(QPainter& p, const QString& asset, const QRectF& box,
                                               std::optional<QBrush> tint);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString asset_;
  std::optional<QColor> tint_;
  std::vector<Argb> gradient_;  // two colours or more, else empty
  bool greyed_ = false;
};

}  // namespace app

#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class QPainter;

namespace app {

// The pictures the screens name by asset path ("assets/images/ic_ping.svg", ...), drawn as
// vector glyphs; the path stays on the widget as its "picture" property. A tint, when given,
// colours the whole glyph.
class GlyphPicture : public QWidget {
 public:
  GlyphPicture(const QString& asset, QSize size, QWidget* parent = nullptr);

  void setAsset(const QString& asset);
  const QString& asset() const { return asset_; }
  void setTint(std::optional<QColor> tint);
  // Drawn blended with a grey in colour mode (the provider rows that are not chosen).
  void setGreyed(bool greyed);
  bool greyed() const { return greyed_; }

  // Paints the glyph of `asset` into `box`.
  static void paintAsset(QPainter& p, const QString& asset, const QRectF& box,
                         std::optional<QColor> tint);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString asset_;
  std::optional<QColor> tint_;
  bool greyed_ = false;
};

}  // namespace app

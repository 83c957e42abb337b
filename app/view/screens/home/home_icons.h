#pragma once

#include <QBrush>
#include <QPainter>
#include <QRectF>
#include <QWidget>
#include <string>
#include <vector>

#include "app/core/constant/hex_color.h"

namespace app {

// The home screen's line and solid pictures, drawn as paths so they scale cleanly.
enum class HomeIcon {
  power,
  shield,
  warning,
  refresh,
  speed,
  pin,
  altRoute,
  tethering,
  arrowUp,
  arrowDown,
  info,
  chevron,
  currentPlan,
  nextPlan,
  flash,
};

// The picture of an asset name used on home ("assets/images/shield.svg" ...); power for others.
HomeIcon homeIconForAsset(const std::string& asset);

void paintHomeIcon(QPainter& painter, HomeIcon icon, const QRectF& box, const QBrush& brush);

// One picture in a widget, filled with one colour or a top-left to bottom-right gradient.
class HomeIconView : public QWidget {
 public:
  HomeIconView(HomeIcon icon, double size, QWidget* parent = nullptr);
  void setIcon(HomeIcon icon);
  void setColors(std::vector<Argb> colors);
  HomeIcon icon() const { return icon_; }
  const std::vector<Argb>& colors() const { return colors_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  HomeIcon icon_;
  std::vector<Argb> colors_{0xFFFFFFFF};
};

}  // namespace app

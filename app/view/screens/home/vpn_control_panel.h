#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "app/core/constant/hex_color.h"
#include "app/view/widgets/card_surface.h"

class QVBoxLayout;

namespace app {

class Context;
class LinearGradientText;

// One row of the control panel: a leading picture, a gradient title above a subtitle, the
// arrow at the end side, and a divider below when asked. The whole row is one tap target.
class PanelListTile : public CardSurface {
 public:
  PanelListTile(Context& context, QString name, bool modeTile, bool divider,
                std::function<void()> onTap, QWidget* parent = nullptr);
  // Replaces the leading picture and the subtitle (the subtitle keeps `subtitleName`).
  void setContent(QWidget* leading, const QString& title, const QString& subtitle,
                  const QString& subtitleName, bool upperCaseImages);
  const QString& subtitle() const { return subtitle_; }
  QWidget* subtitleView() const { return subtitleView_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Context& context_;
  bool divider_;
  QWidget* leadingBox_;
  QWidget* leading_ = nullptr;
  LinearGradientText* title_;
  QVBoxLayout* textColumn_;
  QWidget* subtitleView_ = nullptr;
  QString subtitle_;
};

// The card of tiles at the top of home: protocol, connection and DNS mode. Empty before the
// first dashboard.
class VpnControlPanel : public CardSurface {
 public:
  VpnControlPanel(Context& context, QWidget* parent = nullptr);
  void refresh();

  PanelListTile* protocolTile() const { return protocol_; }
  PanelListTile* connectionTile() const { return connection_; }
  PanelListTile* modeTile() const { return mode_; }

  // The taps.
  void onProtocolTap();
  void onConnectionTap();
  void onModeTap();

 private:
  Context& context_;
  PanelListTile* protocol_;
  PanelListTile* connection_;
  PanelListTile* mode_;
};

}  // namespace app

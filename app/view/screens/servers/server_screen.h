#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "app/data/models/login_rp.h"
#include "app/data/models/protocols.h"
#include "app/logic/controllers/fast_connect_controller.h"

class QLabel;

namespace app {

class Context;
class AppScaffold;
class GlyphPicture;
class FlowBox;
class ServerGroupList;
class SpinnerView;
class RefreshRotatableIcon;

// The delay badge at the end of a v2ray row: the ping picture, the refresh picture, a spinner
// or the delay-class picture above the figure, from FastConnectController.getServicePing.
class DelayBadgeView : public QWidget {
 public:
  DelayBadgeView(Context& context, VpnService server, QWidget* parent = nullptr);
  void refresh();
  int shownDelay() const { return delay_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Context& context_;
  VpnService server_;
  int delay_ = -2;
  GlyphPicture* picture_;
  QLabel* figure_;
  SpinnerView* spinner_;
};

// One server: status dot, name, tag chips, delay badge; a tap runs the selection rule.
class ServerRow : public QWidget {
 public:
  ServerRow(Context& context, VpnService server, QWidget* parent = nullptr);
  void refresh();
  DelayBadgeView* badge() const { return badge_; }
  const VpnService& server() const { return server_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Context& context_;
  VpnService server_;
  DelayBadgeView* badge_ = nullptr;
};

// The servers of the selected protocol by country, with the fastest-connection tile.
class ServerScreen : public QWidget {
 public:
  explicit ServerScreen(Context& context, QWidget* parent = nullptr);
  void refresh();
  ServerGroupList* groups() const { return groups_; }

 private:
  // The delays alone changed: the tile, the refresh action and the shown badges.
  void refreshDelays();

  Context& context_;
  AppScaffold* scaffold_;
  RefreshRotatableIcon* refresh_;
  QWidget* fastest_;
  ServerGroupList* groups_;
};

// The protocol groups of the dashboard as tiles, left to right in every language.
class ProtocolScreen : public QWidget {
 public:
  explicit ProtocolScreen(Context& context, QWidget* parent = nullptr);
  // The tiles, one per protocol group of `dashboard`, each sharing its group with it.
  static std::vector<QWidget*> protocolss(Context& context,
                                          const std::shared_ptr<const LoginRp>& dashboard,
                                          QWidget* parent);
};

}  // namespace app

#pragma once

#include <QAbstractButton>

#include "app/view/shell/emergency_connect.h"

class QVariantAnimation;

namespace app {

class Context;

// The round button that connects and disconnects with the emergency configuration: red with
// the connect picture while idle or failed, green with a progress indicator while connecting
// and with the stop picture while connected. The frame places it at its bottom end corner and
// refreshes it at every rebuild.
class EmergencyConnectButton : public QAbstractButton {
 public:
  explicit EmergencyConnectButton(Context& context, QWidget* parent = nullptr);

  // Takes the current look from the controller's status.
  void refresh();
  const EmergencyLook& look() const { return look_; }
  QSize sizeHint() const override { return {56, 56}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Context& context_;
  EmergencyLook look_;
  QVariantAnimation* spinner_;
  double spin_ = 0;
};

}  // namespace app

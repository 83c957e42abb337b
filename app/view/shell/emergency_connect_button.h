#pragma once

#include <QAbstractButton>

#include "app/view/shell/emergency_connect.h"

namespace app {

class Context;
class SpinnerView;

// The round button that connects and disconnects with the emergency configuration: red with
// the connect picture while idle or failed, green with a progress indicator while connecting
// and with the stop picture while connected (the kit's spinner). The frame places it at its bottom
// end corner and refreshes it at every rebuild.
class EmergencyConnectButton : public QAbstractButton {
 public:
  explicit EmergencyConnectButton(Context& context, QWidget* parent = nullptr);

  // Takes the current look from the controller's status.
  void refresh();
  const EmergencyLook& look() const { return look_; }
  // Drawn faint while something modal (the open drawer) lies in front of the screen.
  void setMuted(bool muted);
  bool muted() const { return muted_; }
  QSize sizeHint() const override { return {56, 56}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Context& context_;
  EmergencyLook look_;
  bool muted_ = false;
  SpinnerView* spinner_;
};

}  // namespace app

#pragma once

#include <QWidget>

#include "app/logic/controllers/fast_connect_controller.h"

class QLabel;

namespace app {

class Context;
class FastConnectPlate;

// The grey button shown while fast connect measures the servers: a tap stops the measurement
// (FastConnectController::cancelFastConnect) and opens the home screen in place of every route.
class ConnectingButton : public QWidget {
  Q_OBJECT
 public:
  // Dark enough for its white label to read (6:1).
  static constexpr unsigned kColor = 0xFF616161;

  explicit ConnectingButton(Context& context, QWidget* parent = nullptr);
  void retranslate();
  FastConnectPlate& plate() { return *plate_; }

 private:
  void onTap();

  Context& context_;
  FastConnectPlate* plate_ = nullptr;
  QLabel* label_ = nullptr;
};

}  // namespace app

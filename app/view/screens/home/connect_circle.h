#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <optional>
#include <vector>

#include "app/view/screens/home/home_logic.h"

namespace app {

// One ring of the connecting ripple.
struct RippleRing {
  double radius = 0;   // in design units, 60 to 120
  double opacity = 0;  // 0 to 1
};
// The rings `elapsedMs` after the connecting state began: none in the first 300 ms, then six
// rings, each starting 200 ms after the one before and growing from 60 to 120 in 1200 ms while
// fading, again and again.
std::vector<RippleRing> connectingRings(double elapsedMs);

// The round connect button: its circle, the ripple while connecting and the picture. Emits
// clicked(); the owner decides what a tap does.
class ConnectCircle : public QAbstractButton {
 public:
  explicit ConnectCircle(QWidget* parent = nullptr);

  // `diameter`, `border` and the picture size are in pixels; rings scale with the diameter.
  void setLook(const ConnectButtonLook& look, double diameter, double border, double iconPixels);
  const ConnectButtonLook& look() const { return look_; }
  // The ripple's clock, in ms since the connecting state began.
  double rippleTime() const;
  // Holds the ripple at one moment (screenshots and tests); none lets it run again.
  void freezeRipple(std::optional<double> elapsedMs);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  ConnectButtonLook look_;
  double border_ = 3;
  double iconPixels_ = 40;
  QElapsedTimer rippleClock_;
  std::optional<double> frozen_;
  int tick_ = 0;
};

}  // namespace app

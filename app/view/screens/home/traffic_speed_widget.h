#pragma once

#include <QImage>
#include <QLabel>
#include <QVariantAnimation>
#include <QWidget>
#include <vector>

#include "app/core/time/scheduler.h"
#include "app/view/theme/app_colors_schema.h"

namespace app {

class Context;
class TrafficSender;

// The speed card of a connection: two scrolling charts (upload above, download below) of the
// last 40 one-second samples, the current speed and the total of each direction over them, a
// frosted strip along the left edge and the direction arrows. Laid out left to right with Latin
// digits in every language. Samples its own copy of the speeds once a second and animates each
// sample in over one second.
class TrafficSpeedWidget : public QWidget {
 public:
  static constexpr std::size_t kSamples = 40;

  explicit TrafficSpeedWidget(Context& context, QWidget* parent = nullptr);
  ~TrafficSpeedWidget() override;

  const std::vector<double>& upSamples() const { return upSamples_; }
  const std::vector<double>& downSamples() const { return downSamples_; }
  double maxUp() const { return maxUp_; }
  double previousMaxDown() const { return prevMaxDown_; }
  double maxDown() const { return maxDown_; }
  // The scroll from one sample to the next, 0 to 1 over one second.
  QVariantAnimation& scroll() { return controller_; }
  double t() const { return t_; }
  // The blurred frosted strip as last painted.
  const QImage& frostedStrip() const { return strip_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Texts {
    QLabel* speedValue;
    QLabel* speedUnit;
    QLabel* totalValue;
    QLabel* totalUnit;
  };
  Texts makeTexts(QWidget* row, const char* prefix);
  void pushSample();
  void refreshTexts();
  void paintCharts(QPainter& painter, const QRectF& card);

  Context& context_;
  TrafficSender& ts_;
  AppColorsSchema colors_;
  QVariantAnimation controller_;
  double t_ = 0;
  ScheduledCall timer_;
  std::vector<double> upSamples_ = std::vector<double>(kSamples, 0.0);
  std::vector<double> downSamples_ = std::vector<double>(kSamples, 0.0);
  double prevMaxUp_ = 1, maxUp_ = 1, prevMaxDown_ = 1, maxDown_ = 1;
  QWidget* upRow_ = nullptr;
  QWidget* downRow_ = nullptr;
  Texts up_{}, down_{};
  QImage stripBehind_;
  QImage strip_;
  double stripDpr_ = 0;
};

}  // namespace app

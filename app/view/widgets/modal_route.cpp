#include "app/view/widgets/modal_route.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <vector>

#include "app/view/widgets/kit_style.h"

namespace app {

ModalRoute::ModalRoute(ModalRouteArgs args, QWidget* layer,
                       std::function<void(ModalRoute*)> onDismiss)
    : QWidget(layer), args_(std::move(args)), onDismiss_(std::move(onDismiss)) {
  setObjectName(QStringLiteral("modalRoute"));
  if (args_.panel) {
    args_.panel->setParent(this);
    args_.panel->installEventFilter(this);
  }
  setGeometry(layer->rect());
  placePanel();
}

void ModalRoute::dismiss() {
  if (dismissed_) return;
  dismissed_ = true;
  hide();
  if (onDismiss_) onDismiss_(this);
}

QRect ModalRoute::panelRest() const {
  if (!args_.panel) return {};
  if (args_.placement == ModalRouteArgs::Placement::bottom) {
    const int h = std::min(height(), std::max(args_.panel->minimumHeight(),
                                              args_.panel->sizeHint().height()));
    return {0, height() - h, width(), h};
  }
  const int w = std::max(0, width() - 2 * args_.inset);
  int h = args_.panel->hasHeightForWidth() ? args_.panel->heightForWidth(w)
                                           : args_.panel->sizeHint().height();
  h = std::min(h, std::max(0, height() - 2 * 24));
  return {(width() - w) / 2, (height() - h) / 2, w, h};
}

void ModalRoute::placePanel() {
  if (!args_.panel) return;
  args_.panel->setGeometry(panelRest().translated(0, dragOffset_));
}

void ModalRoute::resizeEvent(QResizeEvent*) { placePanel(); }

void ModalRoute::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!backdrop_.isNull()) p.drawImage(rect(), backdrop_);
  p.fillRect(rect(), kit::color(args_.barrierColor));
}

void ModalRoute::mousePressEvent(QMouseEvent* event) {
  event->accept();
  const QPoint at = event->position().toPoint();
  if (args_.panel && args_.panel->geometry().contains(at)) {
    if (args_.draggable) {
      dragging_ = true;
      dragStartY_ = event->globalPosition().y();
    }
    return;
  }
  if (args_.barrierDismissible) dismiss();
}

void ModalRoute::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!dragging_) return;
  dragOffset_ = std::max(0, static_cast<int>(event->globalPosition().y() - dragStartY_));
  placePanel();
}

void ModalRoute::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!dragging_) return;
  dragging_ = false;
  const int panelHeight = args_.panel ? args_.panel->height() : 0;
  const bool farEnough = dragOffset_ > panelHeight / 3;
  dragOffset_ = 0;
  if (farEnough) {
    dismiss();
    return;
  }
  placePanel();
}

bool ModalRoute::eventFilter(QObject* watched, QEvent* event) {
  if (watched == args_.panel && event->type() == QEvent::LayoutRequest) placePanel();
  return QWidget::eventFilter(watched, event);
}

QImage blurred(const QImage& source, double sigma) {
  if (source.isNull() || sigma <= 0) return source;
  QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int radius = static_cast<int>(std::ceil(sigma * 3));
  std::vector<double> kernel(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i)
    sum += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
  for (auto& k : kernel) k /= sum;
  const int w = image.width(), h = image.height();
  auto pass = [&](const QImage& in, bool horizontal) {
    QImage out(in.size(), in.format());
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < w; ++x) {
        double a = 0, r = 0, g = 0, b = 0;
        for (int k = -radius; k <= radius; ++k) {
          const int sx = horizontal ? std::clamp(x + k, 0, w - 1) : x;
          const int sy = horizontal ? y : std::clamp(y + k, 0, h - 1);
          const QRgb c = reinterpret_cast<const QRgb*>(in.constScanLine(sy))[sx];
          const double f = kernel[k + radius];
          a += qAlpha(c) * f;
          r += qRed(c) * f;
          g += qGreen(c) * f;
          b += qBlue(c) * f;
        }
        row[x] = qRgba(int(r + 0.5), int(g + 0.5), int(b + 0.5), int(a + 0.5));
      }
    }
    return out;
  };
  return pass(pass(image, true), false);
}

}  // namespace app

#include "app/view/screens/settings/blurred_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

#include "app/view/screens/settings/square_check_box.h"
#include "app/view/screens/settings/start_alignment.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/kit_style.h"

namespace app {

QImage gaussianBlur(const QImage& source, double sigma) {
  QImage in = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (sigma <= 0 || in.isNull()) return in;
  const int radius = int(std::ceil(sigma * 3));
  std::vector<double> kernel(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
  for (double& k : kernel) k /= sum;
  const int w = in.width(), h = in.height();
  QImage tmp(in.size(), in.format()), out(in.size(), in.format());
  auto pass = [&](const QImage& from, QImage& to, bool horizontal) {
    for (int y = 0; y < h; ++y) {
      auto* dst = reinterpret_cast<QRgb*>(to.scanLine(y));
      for (int x = 0; x < w; ++x) {
        double a = 0, r = 0, g = 0, b = 0;
        for (int i = -radius; i <= radius; ++i) {
          const int sx = horizontal ? std::clamp(x + i, 0, w - 1) : x;
          const int sy = horizontal ? y : std::clamp(y + i, 0, h - 1);
          const QRgb px = reinterpret_cast<const QRgb*>(from.constScanLine(sy))[sx];
          const double k = kernel[i + radius];
          a += qAlpha(px) * k;
          r += qRed(px) * k;
          g += qGreen(px) * k;
          b += qBlue(px) * k;
        }
        dst[x] = qRgba(int(r + 0.5), int(g + 0.5), int(b + 0.5), int(a + 0.5));
      }
    }
  };
  pass(in, tmp, true);
  pass(tmp, out, false);
  out.setDevicePixelRatio(source.devicePixelRatio());
  return out;
}

BlurredSheet::BlurredSheet(Context& context, QWidget& anchor, int height)
    : QWidget(anchor.window()), context_(context), height_(height) {
  QWidget* window = anchor.window();
  blurred_ = gaussianBlur(window->grab().toImage(), 1.5);
  setGeometry(window->rect());
  window->installEventFilter(this);

  auto& u = kit::units(context);
  panel_ = new QWidget(this);
  panel_->setObjectName("sheetPanel");
  panel_->setAttribute(Qt::WA_StyledBackground, true);
  panel_->setStyleSheet(
      "#sheetPanel { background: white; border-top-left-radius: 15px; "
      "border-top-right-radius: 15px; }");
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(int(u.w(30)), int(u.h(5)), int(u.w(30)), int(u.h(5)));
  column->setSpacing(0);
  auto* handle = new QWidget(panel_);
  handle->setObjectName("sheetHandle");
  handle->setAttribute(Qt::WA_StyledBackground, true);
  handle->setFixedSize(int(u.w(55)), std::max(1, int(u.h(5))));
  handle->setStyleSheet("#sheetHandle { background: rgba(0, 0, 0, 20%); border-radius: 2px; }");
  column->addWidget(handle, 0, Qt::AlignHCenter);
  content_ = new QVBoxLayout;
  content_->setSpacing(0);
  column->addLayout(content_);
  column->addStretch(1);
  panel_->setGeometry(0, this->height() - height_, width(), height_);
  show();
  raise();
}

void BlurredSheet::dismiss() {
  if (dismissed_) return;
  dismissed_ = true;
  if (parentWidget()) parentWidget()->removeEventFilter(this);
  hide();
  deleteLater();
}

void BlurredSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(rect(), blurred_);
}

void BlurredSheet::mousePressEvent(QMouseEvent* event) {
  if (!panel_->geometry().contains(event->position().toPoint())) dismiss();
}

bool BlurredSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    panel_->setGeometry(0, height() - height_, width(), height_);
  }
  return QWidget::eventFilter(watched, event);
}

CheckListTile::CheckListTile(Context& context, const QString& label, std::function<void()> action,
                             bool ticked, QWidget* parent)
    : QWidget(parent), action_(std::move(action)) {
  auto& u = kit::units(context);
  const auto text = kit::textTheme(context);
  const auto schema = kit::colors(context);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  label_ = new QLabel(label, this);
  label_->setObjectName("checkListLabel");
  label_->setFont(kit::font(kit::fonts(context).appFont(), u.sp(text.regular15.size),
                            text.regular15.weight));
  label_->setStyleSheet(QStringLiteral("color: %1;")
                            .arg(kit::color(schema.sheetTextColor ? schema.sheetTextColor
                                                                  : 0xFF000000)
                                     .name(QColor::HexArgb)));
  alignToStart(*label_);
  row->addWidget(label_, 1);
  SquareCheckBox::Look look;
  look.fill = schema.backgroundGradient.size() > 1 ? schema.backgroundGradient[1] : 0xFF6A1B9A;
  look.border = 0xFF8A8A8A;
  look.tick = 0xFFFFFFFF;
  box_ = new SquareCheckBox(look, QSize(int(u.w(30)), int(u.h(30))), this);
  box_->setObjectName("checkListBox");
  box_->setTicked(ticked);
  QObject::connect(box_, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
  row->addWidget(box_);
}

bool CheckListTile::ticked() const { return box_->ticked(); }
QString CheckListTile::label() const { return label_->text(); }

void CheckListTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      action_)
    action_();
}

}  // namespace app

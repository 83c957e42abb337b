/*
 * Draws a tinted icon that spins through a looping animation, and turns a left click on it into a
 * callback. The rotating flag and the widget's visibility together decide, in syncTurning, whether
 * the animation runs; its new values ask for repaints, and painting reads the angle back. One base
 * rectangle serves sizing, hit testing and drawing. The tinted image is kept between paints, so a
 * turn need not render the picture again.
 */
#include "app/view/widgets/refresh_rotatable_icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/logic/controllers/account_controller.h"
#include "app/view/theme/app_colors_schema.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/asset_picture.h"
#include "app/view/widgets/svg_picture.h"

namespace app {

namespace {

constexpr int kBoxWidth = 35;
constexpr int kBoxHeight = 50;
constexpr int kButtonPadding = 8;

}  // namespace

RefreshRotatableIcon::RefreshRotatableIcon(Context& context, Options options, QWidget* parent)
    : QWidget(parent), context_(context), options_(std::move(options)) {
  setObjectName(QStringLiteral("RefreshRotatableIcon"));
  const int side = qRound(context_.get<ScreenUtil>().w(5));
  padding_ = options_.padding.value_or(QMargins(side, 0, side, 0));
  controller_ = new QVariantAnimation(this);
  controller_->setStartValue(0.0);
  controller_->setEndValue(360.0);
  controller_->setDuration(kPeriodMs);
  controller_->setLoopCount(-1);
  connect(controller_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  // The default action of a click; setOnRefresh replaces it, and an empty function there makes a
  // click do nothing.
  onRefresh_ = [this] {
    FetchDataArgs args;
    args.forceFetch = true;
    args.refreshServers = true;
    args.reconnectIfPossible = true;
    args.showToast = true;
    args.navigate = false;
    startDetached(context_.get<AccountController>().fetchData(args));
  };
  if (options_.isClickable) setCursor(Qt::PointingHandCursor);
  // Needs padding_ set first, since sizeHint adds it. With a 25 pixel icon and 5 pixels at either
  // side, the unboxed clickable form is 25 + 2 * 8 = 41 high and 51 wide.
  setFixedSize(sizeHint());
}

void RefreshRotatableIcon::setRotating(bool rotating) {
  if (rotating == options_.isRotating) return;
  options_.isRotating = rotating;
  // While hidden this just records the flag; showEvent starts the turn later.
  syncTurning(isVisible());
  // Stopping the animation reports no new value, so the return to the upright icon needs its own
  // repaint.
  update();
}

void RefreshRotatableIcon::syncTurning(bool shown) {
  const bool turn = options_.isRotating && shown;
  // A turn under way is left alone; a stopped one starts over from 0 degrees.
  if (turn && controller_->state() != QAbstractAnimation::Running) controller_->start();
  if (!turn) controller_->stop();
}

void RefreshRotatableIcon::showEvent(QShowEvent*) { syncTurning(true); }

void RefreshRotatableIcon::hideEvent(QHideEvent*) { syncTurning(false); }

double RefreshRotatableIcon::angle() const {
  return options_.isRotating ? controller_->currentValue().toDouble() : 0.0;
}

QSize RefreshRotatableIcon::baseSize() const {
  const int icon = qRound(context_.get<ScreenUtil>().r(25));
  // The boxed form counts only when clickable; otherwise the base is the bare icon.
  if (!options_.isClickable) return {icon, icon};
  if (options_.isBoxed) return {kBoxWidth, kBoxHeight};
  return {icon + 2 * kButtonPadding, icon + 2 * kButtonPadding};
}

QSize RefreshRotatableIcon::sizeHint() const {
  const QSize base = baseSize();
  return {base.width() + padding_.left() + padding_.right(),
          base.height() + padding_.top() + padding_.bottom()};
}

QRect RefreshRotatableIcon::baseRect() const {
  return QRect(QPoint(padding_.left(), padding_.top()), baseSize());
}

// Returns a reference to the cached image, which a later call with another size or colour
// overwrites.
const QImage& RefreshRotatableIcon::tintedIcon(int side) const {
  const QColor color = options_.color.value_or(palette().color(QPalette::WindowText));
  if (!icon_.isNull() && icon_.width() == side && iconColor_ == color) return icon_;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const SvgPicture picture(
      assetBytes(const_cast<Context&>(context_), QStringLiteral("assets/images/ic_refresh.svg")));
  if (picture.isValid()) {
    picture.render(&p, QRectF(0, 0, side, side));
  } else {
    // Without the picture: a circular arrow of the same size.
    QPen pen(Qt::black, std::max(2.0, side / 10.0));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF ring(side * 0.18, side * 0.18, side * 0.64, side * 0.64);
    // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock: this one runs
    // from 60 to 350 degrees and leaves a gap of 70 for the arrow head.
    p.drawArc(ring, 60 * 16, 290 * 16);
    QPainterPath head;
    const QPointF tip(ring.center().x() + ring.width() / 2 * 0.5, ring.top() - side * 0.02);
    head.moveTo(tip + QPointF(side * 0.16, -side * 0.02));
    head.lineTo(tip + QPointF(-side * 0.06, -side * 0.14));
    head.lineTo(tip + QPointF(-side * 0.02, side * 0.14));
    head.closeSubpath();
    p.fillPath(head, Qt::black);
  }
  // The colour painted through the picture's shape.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  // SourceIn keeps the alpha already drawn and replaces its colour, so smooth edges survive the
  // tint.
  p.fillRect(image.rect(), color);
  // Painting ends before the image goes into the cache, as copying a QImage with an active painter
  // makes a deep copy.
  p.end();
  icon_ = image;
  iconColor_ = color;
  return icon_;
}

void RefreshRotatableIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF base = baseRect();
  // Turns about the centre of the base, not the widget's corner; the box and the press splash
  // drawn below turn with the icon.
  painter.translate(base.center());
  painter.rotate(angle());
  painter.translate(-base.center());
  if (options_.isClickable && options_.isBoxed) {
    QPainterPath box;
    // Qt cuts radii to half the side, here 17.5 and 25, so the 35 by 50 box comes out as an
    // ellipse.
    box.addRoundedRect(base, 100, 100);
    painter.fillPath(box, QColor::fromRgba(colorsSchemaFor(nullptr).refreshIconColor));
  }
  if (options_.isClickable && pressed_) {
    QPainterPath splash;
    splash.addEllipse(base.center(), 25, 25);
    painter.fillPath(splash, QColor(255, 255, 255, 40));
  }
  const int side = qRound(context_.get<ScreenUtil>().r(25));
  const QImage& icon = tintedIcon(side);
  painter.drawImage(QPointF(base.center().x() - side / 2.0, base.center().y() - side / 2.0), icon);
}

// A press outside the base, on the padding, goes to the base class, which leaves the event to the
// parent.
void RefreshRotatableIcon::mousePressEvent(QMouseEvent* event) {
  if (!options_.isClickable || event->button() != Qt::LeftButton ||
      !baseRect().contains(event->position().toPoint()))
    return QWidget::mousePressEvent(event);
  pressed_ = true;
  update();
}

void RefreshRotatableIcon::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  update();
  // Releasing outside the base cancels the click. The callback runs last, after the pressed state
  // is cleared.
  if (baseRect().contains(event->position().toPoint()) && onRefresh_) onRefresh_();
}

}  // namespace app

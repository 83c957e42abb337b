/*
 * Shows a white panel as a modal sheet at the bottom of the anchor's root view, and supplies the
 * checkbox rows for such sheets. The sheet is itself the panel: its constructor lays out the
 * column and pushes the sheet onto the overlay host, and callers add their rows through content()
 * afterwards. Closing goes through the route, which is held in a QPointer and so reads as null
 * once the route is deleted.
 */
#include "app/view/screens/settings/blurred_sheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_bottom_sheets.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/overlay_host.h"
#include "app/view/widgets/square_check_box.h"
#include "app/view/widgets/start_alignment.h"

namespace app {

BlurredSheet::BlurredSheet(Context& context, QWidget& anchor, int height) {
  auto& u = kit::units(context);
  setFixedHeight(height);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(int(u.w(30)), int(u.h(5)), int(u.w(30)), int(u.h(5)));
  column->setSpacing(0);
  column->addWidget(makeSheetHandleBar(context, this), 0, Qt::AlignHCenter);
  content_ = new QVBoxLayout;
  content_->setSpacing(0);
  column->addLayout(content_);
  column->addStretch(1);

  OverlayHost* host = OverlayHost::of(anchor);
  if (!host) {
    qWarning("[orvanta/ui] a sheet asked for without a root view: dropped");
    // Deletion waits for the event loop because the constructor is still running and the caller is
    // about to use the pointer. This requires a sheet made with new. With route_ left null,
    // isDismissed() is true and dismiss() does nothing.
    deleteLater();
    return;
  }
  ModalRouteArgs args;
  args.panel = this;
  args.placement = ModalRouteArgs::Placement::bottom;
  args.blur = true;
  args.barrierColor = 0x00000000;
  route_ = host->push(std::move(args));
}

void BlurredSheet::dismiss() {
  if (route_) route_->dismiss();
}

bool BlurredSheet::isDismissed() const { return !route_ || route_->dismissed(); }

void BlurredSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  const QRectF r = rect();
  const double radius = 15;
  // Runs from the bottom left up and round to the bottom right. Each top corner is a curve with
  // the corner point as its control point, while the bottom corners stay square.
  shape.moveTo(r.left(), r.bottom() + 1);
  shape.lineTo(r.left(), r.top() + radius);
  shape.quadTo(r.left(), r.top(), r.left() + radius, r.top());
  shape.lineTo(r.right() + 1 - radius, r.top());
  shape.quadTo(r.right() + 1, r.top(), r.right() + 1, r.top() + radius);
  shape.lineTo(r.right() + 1, r.bottom() + 1);
  shape.closeSubpath();
  p.fillPath(shape, Qt::white);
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
  label_->setFont(
      kit::font(kit::fonts(context).appFont(), u.sp(text.regular15.size), text.regular15.weight));
  label_->setStyleSheet(
      QStringLiteral("color: %1;")
          .arg(kit::color(schema.sheetTextColor ? schema.sheetTextColor : 0xFF000000)
                   .name(QColor::HexArgb)));
  alignToStart(*label_);
  row->addWidget(label_, 1);
  SquareCheckBox::Look look;
  // The fill is the second gradient colour, so a gradient with fewer than two colours needs the
  // fixed one.
  look.fill = schema.backgroundGradient.size() > 1 ? schema.backgroundGradient[1] : 0xFF6A1B9A;
  look.border = 0xFF8A8A8A;
  look.tick = 0xFFFFFFFF;
  box_ = new SquareCheckBox(look, QSize(int(u.w(30)), int(u.h(30))), this);
  box_->setObjectName("checkListBox");
  box_->setTicked(ticked);
  QObject::connect(box_, &QAbstractButton::clicked, this, [this] {
    // The test matters because calling an empty std::function throws. The box handles its own
    // clicks, so the row's release handler does not run the action a second time.
    if (action_) action_();
  });
  row->addWidget(box_);
}

bool CheckListTile::ticked() const { return box_->ticked(); }
QString CheckListTile::label() const { return label_->text(); }

// A left release inside the row runs the action but leaves the tick as it is; this handler does
// not toggle the box.
void CheckListTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_)
    action_();
}

}  // namespace app

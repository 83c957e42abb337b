/*
 * Paints the round emergency button by hand and starts its press. The look is copied from
 * EmergencyConnect in refresh(), and paintEvent draws from that copy, so a change of status shows
 * only after a refresh. While connecting, the middle is left to a spinner child; the stop and
 * connect pictures are drawn as shapes.
 */
#include "app/view/shell/emergency_connect_button.h"

#include <QPainter>
#include <QPainterPath>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/spinner_view.h"

namespace app {

EmergencyConnectButton::EmergencyConnectButton(Context& context, QWidget* parent)
    : QAbstractButton(parent), context_(context), look_(emergencyLookFor(ReqStatus::INITIAL)) {
  setObjectName(QStringLiteral("emergencyConnectButton"));
  setFixedSize(56, 56);
  setCursor(Qt::PointingHandCursor);
  // In the middle of the circle (drawn 2 in from the sides, 1 from the top and 3 from the
  // bottom), where the pictures lie.
  constexpr int kSpinnerSide = 21;
  spinner_ = new SpinnerView(kSpinnerSide, Qt::white, this);
  // Works out as x = (56 - 21) / 2 = 17 and y = (56 - 2 - 21) / 2 = 16, since the circle sits 2
  // closer to the top than to the bottom.
  spinner_->move((56 - kSpinnerSide) / 2, (56 - 2 - kSpinnerSide) / 2);
  spinner_->hide();
  // The press is a coroutine that a click handler cannot await, so it runs detached.
  connect(this, &QAbstractButton::clicked, this,
          [this] { startDetached(context_.get<EmergencyConnect>().press()); });
  refresh();
}

void EmergencyConnectButton::refresh() {
  look_ = context_.get<EmergencyConnect>().look();
  const char* picture =
      look_.content == EmergencyLook::Content::stop      ? "assets/images/stop_connect.svg"
      : look_.content == EmergencyLook::Content::connect ? "assets/images/telegram_connect.svg"
                                                         : "";
  // The property only names the picture; paintEvent goes by `look_.content` and never reads it.
  setProperty("picture", QString::fromLatin1(picture));
  spinner_->setVisible(look_.content == EmergencyLook::Content::progress);
  update();
}

void EmergencyConnectButton::setMuted(bool muted) {
  if (muted_ == muted) return;
  muted_ = muted;
  // The spinner is a widget of its own, out of reach of the opacity set in paintEvent, so it is
  // told through its enabled state.
  spinner_->setEnabled(!muted);
  update();
}

void EmergencyConnectButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (muted_) p.setOpacity(0.3);
  // Leaves room for the shadow: 56 by 56 becomes a circle 52 across, starting at (2, 1).
  const QRectF r = QRectF(rect()).adjusted(2, 1, -2, -3);
  kit::paintShadow(p, r, r.width() / 2, 6, QColor(0, 0, 0, 200));
  p.setPen(Qt::NoPen);
  p.setBrush(kit::color(look_.background));
  p.drawEllipse(r);
  if (isDown()) {
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(r);
  }
  const QRectF icon(r.center().x() - 12.5, r.center().y() - 12.5, 25, 25);
  switch (look_.content) {
    case EmergencyLook::Content::progress:
      // The spinner child turns there.
      break;
    case EmergencyLook::Content::stop: {
      // 25 less 8 on each side leaves a 9 by 9 square.
      const QRectF inner = icon.adjusted(8, 8, -8, -8);
      p.setBrush(Qt::white);
      p.drawRoundedRect(inner, 1.5, 1.5);
      p.setPen(QPen(Qt::white, 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(icon.adjusted(1, 1, -1, -1));
      break;
    }
    case EmergencyLook::Content::connect: {
      // A paper plane, tinted white, inside the 8 padding.
      const QRectF in = icon.adjusted(2, 2, -2, -2);
      QPainterPath plane;
      plane.moveTo(in.left(), in.top() + in.height() * 0.45);
      plane.lineTo(in.right(), in.top());
      plane.lineTo(in.left() + in.width() * 0.7, in.bottom());
      plane.lineTo(in.left() + in.width() * 0.45, in.top() + in.height() * 0.6);
      plane.closeSubpath();
      p.setBrush(Qt::white);
      p.drawPath(plane);
      break;
    }
  }
}

}  // namespace app

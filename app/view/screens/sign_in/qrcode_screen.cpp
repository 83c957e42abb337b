/*
 * Builds the QR page: a heading and a clickable picture in one column, with a card below that
 * leads back. The shared entry helpers make the layout. A left click on the picture opens the
 * scanner route, and without a navigator neither action does anything.
 */
#include "app/view/screens/sign_in/qrcode_screen.h"

#include <QLabel>
#include <QMouseEvent>

#include "app/core/context.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/routes/route_names.h"
#include "app/view/screens/sign_in/entry_views.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card_ripple.h"
#include "app/view/widgets/asset_picture.h"
#include "app/view/widgets/kit_style.h"

namespace app {

QrcodeScreen::QrcodeScreen(Context& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("QrcodeScreen"));
  auto& units = kit::units(ctx_);

  auto* column = new QWidget;
  // The height is fixed, and the picture has the column's only stretch, so it gets whatever the
  // heading leaves of the 350 units.
  column->setFixedHeight(qRound(units.h(350)));
  auto* layout = entry::plainColumn(column);
  entry::addHeading(ctx_, *layout, "qrCode", "qrCodeDes", 50);

  auto* picture = new QLabel;
  picture->setObjectName(QStringLiteral("qrPicture"));
  picture->setPixmap(assetPixmap(ctx_, QStringLiteral("assets/images/qr_logo.png")));
  picture->setAlignment(Qt::AlignCenter);
  picture->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so its mouse events are routed through eventFilter().
  picture->installEventFilter(this);
  picture_ = picture;
  layout->addWidget(picture, 1);

  passwordCard_ = entry::pictureCard(ctx_, QStringLiteral("assets/images/pass_login.svg"),
                                     QStringLiteral("passLogin"), [this] {
                                       if (auto* navigator = ctx_.find<Navigator>())
                                         navigator->back();
                                     });
  passwordCard_->setObjectName(QStringLiteral("qrPasswordCard"));
  entry::framePage(ctx_, *this, column, passwordCard_);
}

bool QrcodeScreen::eventFilter(QObject* watched, QEvent* event) {
  // The event type is tested before the cast, which is valid only for mouse events.
  if (watched == picture_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (auto* navigator = ctx_.find<Navigator>()) navigator->toNamed(routes::kScanner);
    // Stops the handled release from reaching the label; everything else takes the normal path.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace app

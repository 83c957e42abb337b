#include "app/view/screens/sign_in/qrcode_screen.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/translations.h"
#include "app/view/routes/route_names.h"
#include "app/view/screens/sign_in/entry_views.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card_ripple.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/asset_picture.h"
#include "app/view/widgets/kit_style.h"

namespace app {

QrcodeScreen::QrcodeScreen(Context& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("QrcodeScreen"));
  auto& units = kit::units(ctx_);
  const auto& translations = ctx_.get<Translations>();
  const auto theme = kit::textTheme(ctx_);
  const std::string family = kit::fonts(ctx_).appFont2();

  auto* body = new QWidget;
  auto* outer = new QVBoxLayout(body);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* column = new QWidget;
  column->setFixedHeight(qRound(units.h(350)));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  AppTextArgs title;
  title.text = translations.qtr("qrCode");
  title.style = theme.semiBold25;
  title.fontFamily = family;
  title.textAlign = Qt::AlignCenter;
  layout->addWidget(new AppText(ctx_, title));
  layout->addSpacing(qRound(units.h(30)));

  AppTextArgs description;
  description.text = translations.qtr("qrCodeDes");
  description.fontFamily = family;
  description.fontSize = units.sp(16);
  description.fontWeight = theme.regular14.weight;
  layout->addWidget(new AppText(ctx_, description));
  layout->addSpacing(qRound(units.h(50)));

  auto* picture = new QLabel;
  picture->setObjectName(QStringLiteral("qrPicture"));
  picture->setPixmap(assetPixmap(ctx_, QStringLiteral("assets/images/qr_logo.png")));
  picture->setAlignment(Qt::AlignCenter);
  picture->setCursor(Qt::PointingHandCursor);
  picture->installEventFilter(this);
  picture_ = picture;
  layout->addWidget(picture, 1);

  outer->addStretch(1);
  outer->addWidget(column);
  outer->addStretch(1);
  passwordCard_ = entry::pictureCard(ctx_, QStringLiteral("assets/images/pass_login.svg"),
                                     QStringLiteral("passLogin"), [this] {
                                       if (auto* navigator = ctx_.find<Navigator>())
                                         navigator->back();
                                     });
  passwordCard_->setObjectName(QStringLiteral("qrPasswordCard"));
  outer->addWidget(passwordCard_, 0, Qt::AlignHCenter);
  outer->addSpacing(qRound(units.h(20)));

  AppScaffoldArgs frame;
  frame.body = body;
  frame.padding = QMargins(qRound(units.w(25)), 0, qRound(units.w(25)), 0);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(new AppScaffold(ctx_, frame));
}

bool QrcodeScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picture_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (auto* navigator = ctx_.find<Navigator>()) navigator->toNamed(routes::kScanner);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace app

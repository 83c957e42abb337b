/*
 * Shows a tappable plate with a centred white label that ends a running fast-connect search. The
 * plate reports a tap to onTap(), which goes to the FastConnectController and then to the
 * Navigator. Both are looked up in the context at tap time, so building the button needs neither.
 */
#include "app/view/screens/fast_connect/connecting_button.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/core/context.h"
#include "app/logic/controllers/fast_connect_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/translations.h"
#include "app/view/routes/route_names.h"
#include "app/view/screens/fast_connect/fast_connect_plate.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/custom_text_theme.h"

namespace app {

ConnectingButton::ConnectingButton(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("ConnectingButton"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  plate_ = new FastConnectPlate(context_, this);
  plate_->setObjectName(QStringLiteral("connectingButtonPlate"));
  plate_->setColor(kColor);
  plate_->setOnTap([this] { onTap(); });
  outer->addWidget(plate_);

  auto* row = new QHBoxLayout(plate_);
  row->setContentsMargins(0, 0, 0, 0);
  label_ = new QLabel(plate_);
  label_->setObjectName(QStringLiteral("connectingButtonLabel"));
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  label_->setAlignment(Qt::AlignCenter);
  const AppTextStyle style = createCustomTextTheme(context_.get<AppFonts>()).bold18;
  QFont font(QString::fromStdString(context_.get<AppFonts>().families().appFont_sora_regular));
  font.setPixelSize(std::max(1, qRound(style.size)));
  font.setWeight(static_cast<QFont::Weight>(style.weight));
  label_->setFont(font);
  label_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  row->addWidget(label_);
  // The plate has set its own scaled height in its constructor, so the button copies it instead of
  // repeating the number.
  setFixedHeight(plate_->height());
  retranslate();
}

void ConnectingButton::retranslate() {
  label_->setText(context_.get<Translations>().qtr("connectingFastConnect"));
}

void ConnectingButton::onTap() {
  // Cancelling comes first, so the search is told to stop before the home route opens.
  // FastConnectScreen2 also cancels in its destructor, so a second call may follow this one.
  context_.get<FastConnectController>().cancelFastConnect();
  context_.get<Navigator>().offAllNamed(routes::kHome);
}

}  // namespace app

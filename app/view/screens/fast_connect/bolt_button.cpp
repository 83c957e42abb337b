/*
 * Builds a wide button from a FastConnectPlate with a picture and a translated label centred on
 * it. The plate paints the background and detects taps, while this widget supplies layout, colours
 * and glow. The constructor creates the children first and then sets the tap callback, the text
 * and the look, because those setters dereference plate_ and label_.
 */
#include "app/view/screens/fast_connect/bolt_button.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/fast_connect/fast_connect_plate.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/custom_text_theme.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/asset_picture.h"

namespace app {

BoltButton::BoltButton(Context& context, std::function<void()> onTap, bool enabled, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("BoltButton"));
  auto& su = context_.get<ScreenUtil>();
  setFixedHeight(qRound(su.h(60)));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  plate_ = new FastConnectPlate(context_, this);
  plate_->setObjectName(QStringLiteral("boltButtonPlate"));
  outer->addWidget(plate_, 0, Qt::AlignVCenter);

  auto* row = new QHBoxLayout(plate_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(qRound(su.w(8)));
  // Equal stretches at both ends keep the icon and the label together in the middle of the plate.
  row->addStretch(1);
  icon_ = new QLabel(plate_);
  icon_->setObjectName(QStringLiteral("boltButtonIcon"));
  const QPixmap picture = assetPixmap(context_, QStringLiteral("assets/images/ic_flash_dark.png"));
  icon_->setPixmap(picture);
  // When the picture fails to load its label is hidden, so the row keeps no empty slot or spacing
  // before the text.
  icon_->setVisible(!picture.isNull());
  // Mouse events pass through to the plate, which owns the tap handling.
  icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(icon_);
  label_ = new QLabel(plate_);
  label_->setObjectName(QStringLiteral("boltButtonLabel"));
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  const AppTextStyle style = createCustomTextTheme(context_.get<AppFonts>()).bold16Alt;
  QFont font(QString::fromStdString(context_.get<AppFonts>().families().appFont_sora_regular));
  // setPixelSize needs a value above zero, so a style size that rounds to 0 becomes 1.
  font.setPixelSize(std::max(1, qRound(style.size)));
  font.setWeight(static_cast<QFont::Weight>(style.weight));
  label_->setFont(font);
  row->addWidget(label_);
  row->addStretch(1);

  setOnTap(std::move(onTap));
  retranslate();
  setLooksEnabled(enabled);
}

void BoltButton::setOnTap(std::function<void()> onTap) { plate_->setOnTap(std::move(onTap)); }

void BoltButton::setLooksEnabled(bool enabled) {
  enabled_ = enabled;
  plate_->setColor(enabled ? kEnabledColor : kDisabledColor);
  // Dark on the bright plate, white on the dimmed one: both readable.
  label_->setStyleSheet(enabled ? QStringLiteral("color: #404040; background: transparent;")
                                : QStringLiteral("color: white; background: transparent;"));
  if (enabled) {
    auto* glow = new QGraphicsDropShadowEffect(plate_);
    // Keeps the plate's RGB and swaps the alpha: 0xFFFFC736 becomes 0xE6FFC736, which is 230 of
    // 255 or about 90 % opaque.
    glow->setColor(QColor::fromRgba((kEnabledColor & 0x00FFFFFFu) | 0xE6000000u));
    glow->setOffset(1, 1);
    glow->setBlurRadius(20);
    plate_->setGraphicsEffect(glow);  // replaces (and deletes) the previous one
  } else {
    plate_->setGraphicsEffect(nullptr);
  }
}

void BoltButton::retranslate() { label_->setText(context_.get<Translations>().qtr("connect")); }

}  // namespace app

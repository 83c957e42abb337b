/*
 * Builds a clickable box with one centred label and paints its background as a flat colour or a
 * horizontal gradient. The constructor settles the fill and text colours once and hands the tap to
 * the base class, which handles the mouse, clips the corners and calls paintSurface before drawing
 * its ripple.
 */
#include "app/view/widgets/app_button.h"

#include <QLayout>
#include <QPainter>

#include "app/core/context.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/app_theme.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

// Scales the alpha byte, rounds it and keeps the RGB bytes: 0xFF5B3FC8 at 0.6 gives 255 * 0.6 =
// 153, so 0x995B3FC8.
Argb withOpacity(Argb c, double opacity) {
  const auto alpha = static_cast<Argb>(((c >> 24) & 0xFF) * opacity + 0.5);
  return (alpha << 24) | (c & 0x00FFFFFF);
}

}  // namespace

AppButton::AppButton(Context& context, AppButtonArgs args, QWidget* parent)
    : AppCardRipple(context, {}, parent) {
  setObjectName(QStringLiteral("appButton"));
  const auto& shared = context.get<AppColorss>();
  const Argb blue = shared.buttonGradientBlue1.value_or(0xFF5B3FC8);
  if (args.color) {
    fill_ = {*args.color};
  } else {
    fill_ = {blue, withOpacity(blue, args.type == AppButtonType::NORMAL ? 0.6 : 0.5)};
  }
  textColor_ = args.textColor.value_or(args.type == AppButtonType::NORMAL
                                           ? Argb{0xFFFFFFFF}
                                           : shared.forgotPasswordTextColor.value_or(0xFF08174E));
  AppTextArgs textArgs;
  textArgs.text = args.text;
  textArgs.fontSize = args.fontSize;
  textArgs.color = textColor_;
  textArgs.textAlign = Qt::AlignCenter;
  auto* label = new AppText(context, std::move(textArgs));
  label->setObjectName(QStringLiteral("appButtonText"));
  label->setWordWrap(false);
  // The base does this only for a child passed in its arguments; without it the label could take
  // presses meant for the button.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout()->addWidget(label);
  setOnTap(std::move(args.onTap));
  // Zero or less leaves the side to the layout; 47.5 is fixed at 48.
  if (args.height > 0) setFixedHeight(static_cast<int>(args.height + 0.5));
  if (args.width > 0) setFixedWidth(static_cast<int>(args.width + 0.5));
}

void AppButton::paintSurface(QPainter& p) {
  const QRectF r(rect());
  if (fill_.size() == 1) {
    p.fillRect(r, kit::color(fill_[0]));
  } else {
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, kit::color(fill_[0]));
    g.setColorAt(1, kit::color(fill_[1]));
    p.fillRect(r, g);
  }
}

}  // namespace app

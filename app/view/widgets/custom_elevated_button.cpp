/*
 * Draws a gradient button by hand on top of QAbstractButton, which supplies the pressed state and
 * the clicked signal. Colours, radius and padding are read from the context once, in the
 * constructor, so a later change of schema or scale does not reach an existing button. Each paint
 * goes from shadow to surface to highlight to text, and then reports the text to the diagnostics.
 */
#include "app/view/widgets/custom_elevated_button.h"

#include <QPainter>

#include "app/core/context.h"
#include "app/view/diagnostics/painted_texts.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/kit_style.h"

namespace app {

CustomElevatedButton::CustomElevatedButton(Context& context, QString text,
                                           std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent) {
  setObjectName(QStringLiteral("customElevatedButton"));
  const auto schema = kit::colors(context);
  gradient_ = schema.buttonGradient;
  shadow_ = schema.buttonShadowColor;
  radius_ = kit::units(context).r(15);
  padW_ = kit::units(context).w(25);
  padH_ = kit::units(context).h(10);
  // The text is drawn in the window's text colour; the palette names it where the view dump
  // reads a button's.
  QPalette palette = this->palette();
  palette.setColor(QPalette::ButtonText, palette.color(QPalette::WindowText));
  setPalette(palette);
  setText(text);
  setFixedSize(165, 52);
  setCursor(Qt::PointingHandCursor);
  setFont(kit::font(kit::fonts(context).appFont(), 19, kit::textTheme(context).bold16.weight));
  // clicked also fires for the keyboard, and an empty onTap is allowed.
  connect(this, &QAbstractButton::clicked, this, [tap = std::move(onTap)] {
    if (tap) tap();
  });
}

void CustomElevatedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The shadow stays inside the fixed box: the surface is inset by the elevation's spread.
  const QRectF surface = QRectF(rect()).adjusted(2, 1, -2, -3);
  kit::paintShadow(p, surface, radius_, 8, kit::color(shadow_));
  // Both ends share the same height, so the colours change only from left to right. The inset
  // makes the surface 161 by 48 inside the 165 by 52 box.
  QLinearGradient g(surface.topLeft(), surface.topRight());
  kit::setEvenStops(g, gradient_);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(surface, radius_, radius_);
  // The highlight comes before the text, so the letters keep their full colour while pressed.
  if (isDown()) {
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawRoundedRect(surface, radius_, radius_);
  }
  p.setPen(palette().color(QPalette::ButtonText));
  p.setFont(font());
  const QRect area = surface.adjusted(padW_, padH_, -padW_, -padH_).toAlignedRect();
  const int flags = Qt::AlignCenter | Qt::TextSingleLine;
  p.drawText(area, flags, text());
  // Area, font, colour and flags must stay the same as in the drawText call above, or the record
  // would differ from what is on screen.
  notePaintedTexts(*this, {{area, text(), palette().color(QPalette::ButtonText), font(), flags}});
}

}  // namespace app

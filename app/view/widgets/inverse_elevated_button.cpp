/*
 * Draws a raised push button by hand and runs a callback when it is clicked. The constructor
 * settles colours, size and font once from the context; afterwards setEnabledLook switches between
 * the two stored grounds that paintEvent can use. A mouse click and the Return and Enter keys all
 * end in the clicked signal, to which the callback is connected.
 */
#include "app/view/widgets/inverse_elevated_button.h"

#include <QKeyEvent>
#include <QPainter>

#include "app/view/diagnostics/painted_texts.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/fitted_text.h"
#include "app/view/widgets/kit_style.h"

namespace app {

InverseElevatedButton::InverseElevatedButton(Context& context, InverseElevatedButtonArgs args,
                                             QWidget* parent)
    : QAbstractButton(parent), enabled_(args.enabled) {
  setObjectName(QStringLiteral("inverseElevatedButton"));
  const auto schema = kit::colors(context);
  enabledColor_ = args.color.value_or(schema.foregroundColor);
  disabledColor_ = schema.secondaryColor;
  // The text takes the second colour of the theme's background gradient; a gradient with fewer
  // than two colours gives the fixed one.
  textColor_ = schema.backgroundGradient.size() > 1 ? schema.backgroundGradient[1] : 0xFF3D2096;
  // The palette names the colour the text is drawn in (the view dump reads it there).
  QPalette palette = this->palette();
  palette.setColor(QPalette::ButtonText, kit::color(textColor_));
  setPalette(palette);
  height_ = static_cast<int>(args.height.value_or(kit::units(context).w(48)) + 0.5);
  setText(args.text);
  setFixedHeight(height_);
  if (args.width)
    setFixedWidth(static_cast<int>(*args.width + 0.5));
  else
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFont(kit::font(kit::fonts(context).appFont(), kit::fonts(context).s17(),
                    kit::textTheme(context).bold16.weight));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [tap = std::move(args.onPressed)] {
    if (tap) tap();
  });
}

// click() sends the same signal as the mouse, so the callback needs no second path; other keys,
// Space among them, go to the base class.
void InverseElevatedButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void InverseElevatedButton::setEnabledLook(bool enabled) {
  enabled_ = enabled;
  update();
}

// The 32 spare pixels exceed the 18 that paintEvent takes off the width (2 for the surface, 16 for
// the text), so at this width the whole label has room.
QSize InverseElevatedButton::sizeHint() const {
  return {fontMetrics().horizontalAdvance(text()) + 32, height_};
}

void InverseElevatedButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Smaller than the widget, so that the shadow painted first has room around it, most of all
  // below.
  const QRectF surface = QRectF(rect()).adjusted(1, 1, -1, -2);
  kit::paintShadow(p, surface, 10, 2, QColor(0, 0, 0, 160));
  p.setPen(Qt::NoPen);
  p.setBrush(kit::color(background()));
  p.drawRoundedRect(surface, 10, 10);
  if (isDown()) {
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawRoundedRect(surface, 10, 10);
  }
  if (hasFocus()) {
    // The keyboard's place: a ring in the text's colour inside the edge.
    p.setPen(QPen(kit::color(textColor_), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(surface.adjusted(3, 3, -3, -3), 8, 8);
  }
  p.setPen(kit::color(textColor_));
  // A label longer than the button is drawn smaller, then ends in "…".
  const FittedText shown = fitText(font(), text(), surface.width() - 16);
  p.setFont(shown.font);
  const int flags = Qt::AlignCenter | Qt::TextSingleLine;
  p.drawText(surface, flags, shown.text);
  notePaintedTexts(
      *this, {{surface.toAlignedRect(), shown.text, kit::color(textColor_), shown.font, flags}});
}

}  // namespace app

/*
 * Draws the dialogs' raised buttons and passes a click on to the callback given at construction.
 * The constructor stores the capitalised text, the font and the padding, and both sizeHint() and
 * paintEvent() work from them, so the measured and the painted text agree. The two makers add only
 * colours and an object name; whatever a click does to the dialog is up to the callback.
 */
#include "app/view/widgets/dialog_buttons.h"

#include <QPainter>

#include "app/core/context.h"
#include "app/view/app_root.h"
#include "app/view/diagnostics/painted_texts.h"
#include "app/view/l10n/translations.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/widgets/kit_style.h"

namespace app {

DialogButton::DialogButton(Context& context, const QString& text, Argb background, Argb textColor,
                           std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent),
      background_(background),
      textColor_(textColor),
      padding_(context.get<StartValues>().isLandscape ? 0 : 7) {
  setText(context.get<Translations>().upper(text));
  // The palette names the colour the text is drawn in (the view dump reads it there).
  QPalette palette = this->palette();
  palette.setColor(QPalette::ButtonText, kit::color(textColor_));
  setPalette(palette);
  setFont(kit::font(kit::fonts(context).appFont(), kit::fonts(context).s12(), 700));
  setCursor(Qt::PointingHandCursor);
  // An empty callback is allowed: the click then does nothing.
  connect(this, &QAbstractButton::clicked, this, [tap = std::move(onPressed)] {
    if (tap) tap();
  });
}

QSize DialogButton::sizeHint() const {
  // The toolkit's raised button: at least 64 wide and 36 high, 16 inside on each side.
  const auto m = fontMetrics();
  // With a padding of 7, a text 40 wide gives 40 + 14 + 32 = 86, while one 10 wide gives 56 and is
  // raised to 64.
  return {std::max(64, m.horizontalAdvance(text()) + 2 * padding_ + 32),
          std::max(36, m.height() + 2 * padding_)};
}

void DialogButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The surface ends 1 above the bottom edge, which leaves room for the shadow drawn half a pixel
  // lower.
  const QRectF surface = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawRoundedRect(surface.translated(0, 0.5), 4, 4);
  p.setBrush(kit::color(background_));
  p.drawRoundedRect(surface, 4, 4);
  // The pressed shade goes over the surface but under the text, so the text keeps its colour.
  if (isDown()) {
    p.setBrush(QColor(0, 0, 0, 25));
    p.drawRoundedRect(surface, 4, 4);
  }
  p.setPen(kit::color(textColor_));
  p.setFont(font());
  const QRect area = surface.adjusted(padding_, padding_, -padding_, -padding_).toAlignedRect();
  p.drawText(area, Qt::AlignCenter, text());
  // Reports the same area, font and colour that were just drawn; a change to the drawing above
  // must be repeated here.
  notePaintedTexts(*this, {{area, text(), kit::color(textColor_), font(), Qt::AlignCenter}});
}

DialogButton* makeDialogPositiveButton(Context& context, const QString& text,
                                       std::function<void()> onPressed, QWidget* parent) {
  auto* b = new DialogButton(context, text, kPositiveButtonColor, kPositiveTextColor,
                             std::move(onPressed), parent);
  b->setObjectName(QStringLiteral("dialogPositiveButton"));
  return b;
}

DialogButton* makeDialogNegativeButton(Context& context, const QString& text,
                                       std::function<void()> close, QWidget* parent) {
  auto* b = new DialogButton(context, text, kNegativeButtonColor, kNegativeTextColor,
                             std::move(close), parent);
  b->setObjectName(QStringLiteral("dialogNegativeButton"));
  return b;
}

}  // namespace app

/*
 * Paints an antialiased rounded box behind one optional child. Colour and corner radius are read
 * once in the constructor, so a later change of theme or scale does not reach an existing card.
 */
#include "app/view/widgets/app_card.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/view/theme/screen_util.h"
#include "app/view/widgets/kit_style.h"

namespace app {

AppCard::AppCard(Context& context, AppCardArgs args, QWidget* parent)
    : QWidget(parent),
      color_(args.color.value_or(kit::colors(context).cardColor)),
      radius_(kit::units(context).r(10)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(args.padding);
  if (args.child) layout->addWidget(args.child);
  // Sizes are optional; without them the child's size hint and the padding decide.
  if (args.height) setFixedHeight(*args.height);
  if (args.width) setFixedWidth(*args.width);
  if (args.maxHeight) setMaximumHeight(*args.maxHeight);
}

void AppCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kit::color(color_));
  p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

}  // namespace app

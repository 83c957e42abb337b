/*
 * Supplies the shared building blocks of the entry pages: layout, heading, page frame, text field
 * and picture card. Sizes go through the screen units and are rounded to whole pixels. Texts
 * arrive as translation keys and are looked up here. The columns have no spacing of their own, so
 * each gap is added explicitly.
 */
#include "app/view/screens/sign_in/entry_views.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>

#include "app/core/context.h"
#include "app/view/l10n/translations.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card_ripple.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/app_text_field.h"
#include "app/view/widgets/asset_picture.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/svg_picture.h"

namespace app::entry {

void focusFirstField(QWidget& screen, QWidget& first) {
  // This is the widget that holds or would get the focus in the window, and it may be null. The
  // cast then gives null too, so the first field takes the focus.
  QWidget* focus = screen.window()->focusWidget();
  if (qobject_cast<QLineEdit*>(focus) && screen.isAncestorOf(focus)) return;
  first.setFocus(Qt::OtherFocusReason);
}

// Installs the layout on the owner, which must not have one yet, as Qt refuses a second.
QVBoxLayout* plainColumn(QWidget* owner) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

AppText* addHeading(Context& ctx, QVBoxLayout& column, const char* titleKey,
                    const char* descriptionKey, double gapBelow) {
  auto& units = kit::units(ctx);
  const auto& translations = ctx.get<Translations>();
  const auto theme = kit::textTheme(ctx);
  const std::string family = kit::fonts(ctx).appFont2();

  AppTextArgs title;
  title.text = translations.qtr(titleKey);
  title.style = theme.semiBold25;
  title.fontFamily = family;
  title.textAlign = Qt::AlignCenter;
  auto* titleText = new AppText(ctx, title);
  column.addWidget(titleText);
  column.addSpacing(qRound(units.h(30)));

  AppTextArgs description;
  description.text = translations.qtr(descriptionKey);
  description.fontFamily = family;
  description.fontSize = units.sp(16);
  description.fontWeight = theme.regular14.weight;
  column.addWidget(new AppText(ctx, description));
  column.addSpacing(qRound(units.h(gapBelow)));
  return titleText;
}

// Puts its own layout on the screen, so it can be called once for each screen, and the screen must
// come without a layout.
QWidget* framePage(Context& ctx, QWidget& screen, QWidget* form, QWidget* card) {
  auto& units = kit::units(ctx);
  auto* body = new QWidget;
  auto* outer = plainColumn(body);
  // The two equal stretches share the height left over. At scale 1, a body 700 high with a form of
  // 350, a card of 50 and 20 below leaves 280, so 140 goes above the form and 140 between form and
  // card.
  outer->addStretch(1);
  outer->addWidget(form);
  outer->addStretch(1);
  outer->addWidget(card, 0, Qt::AlignHCenter);
  outer->addSpacing(qRound(units.h(20)));

  AppScaffoldArgs frame;
  frame.body = body;
  frame.padding = QMargins(qRound(units.w(25)), 0, qRound(units.w(25)), 0);
  auto* root = plainColumn(&screen);
  root->addWidget(new AppScaffold(ctx, frame));
  return body;
}

AppTextField* textField(Context& ctx, const QString& hintKey, bool password) {
  auto& units = kit::units(ctx);
  auto* field = new AppTextField(ctx);
  AppTextFieldDecoration decoration;
  decoration.hintText = ctx.get<Translations>().qtr(hintKey.toStdString());
  decoration.fillColor = kit::colors(ctx).cardColor;
  field->setDecoration(decoration);
  field->setPassword(password);
  // At scale 1 this is 20, so a text margin of 12 and the field's own 8 make up the inset. On a
  // small scale giving 6, the margin stops at 0 instead of going negative.
  const int insetW = qRound(units.w(20));
  const int insetH = qRound(units.h(20));
  // The kit's field already pads 8 px sideways.
  field->setTextMargins(std::max(0, insetW - 8), 0, std::max(0, insetW - 8), 0);
  field->setFixedHeight(field->fontMetrics().height() + 2 * insetH);
  return field;
}

QPixmap svgPixmap(Context& ctx, const QString& svgAsset, int side) {
  const SvgPicture picture(assetBytes(ctx, svgAsset));
  // Drawn for the sharpest screen, so that it stays crisp on a high-density one.
  return QPixmap::fromImage(picture.image(QSizeF(side, side), qApp->devicePixelRatio()));
}

AppCardRipple* pictureCard(Context& ctx, const QString& svgAsset, const QString& textKey,
                           std::function<void()> onTap) {
  auto& units = kit::units(ctx);
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(qRound(units.w(10)));
  // Together with the stretch after the text, this keeps picture and text centred as a pair.
  row->addStretch(1);
  auto* picture = new QLabel;
  picture->setPixmap(svgPixmap(ctx, svgAsset, qRound(units.r(24))));
  row->addWidget(picture);
  AppTextArgs textArgs;
  textArgs.text = ctx.get<Translations>().qtr(textKey.toStdString());
  textArgs.fontFamily = kit::fonts(ctx).appFont2();
  textArgs.fontSize = units.sp(15);
  auto* text = new AppText(ctx, textArgs);
  // The card has a fixed size, so the text must stay on one line rather than wrap and grow in
  // height.
  text->setWordWrap(false);
  row->addWidget(text);
  row->addStretch(1);
  AppCardRippleArgs args;
  args.child = content;
  args.onTap = std::move(onTap);
  auto* card = new AppCardRipple(ctx, args);
  card->setFixedSize(qRound(units.w(120)), qRound(units.h(50)));
  return card;
}

}  // namespace app::entry

/*
 * Builds a label from one bundle of arguments: the constructor applies font, alignment, wrapping
 * and colour once, and setAppText later swaps only the text.
 */
#include "app/view/widgets/app_text.h"

#include "app/core/context.h"
#include "app/view/l10n/bidi_text.h"
#include "app/view/l10n/translations.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/start_alignment.h"

namespace app {

QFont AppText::fontFor(Context& context, const AppTextArgs& args) {
  const std::string family = args.fontFamily.value_or(kit::fonts(context).appFont());
  // With a style, fontSize and fontWeight are ignored; only the family still comes from the other
  // arguments.
  if (args.style) return kit::font(family, args.style->size, args.style->weight);
  return kit::font(family, args.fontSize.value_or(kit::fonts(context).s14()),
                   args.fontWeight.value_or(400));
}

AppText::AppText(Context& context, AppTextArgs args, QWidget* parent)
    : QLabel(parent), args_(std::move(args)) {
  setText(args_.text);
  setFont(fontFor(context, args_));
  setAlignment(args_.textAlign);
  setWordWrap(true);
  if ((args_.textAlign & Qt::AlignJustify) == Qt::AlignJustify &&
      !justifiesParagraphs(context.get<Translations>().language())) {
    // Only the horizontal part changes; the vertical bits of the caller's alignment are carried
    // over.
    setAlignment((args_.textAlign & Qt::AlignVertical_Mask) | Qt::AlignLeft);
    alignToStart(*this);
  }
  if (args_.color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, kit::color(*args_.color));
    setPalette(p);
  }
}

void AppText::setAppText(const QString& text) {
  // Keeps args() in step with the label, which a plain setText would not do.
  args_.text = text;
  setText(text);
}

}  // namespace app

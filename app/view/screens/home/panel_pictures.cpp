/*
 * Builds the control panel's emoji text and picture widgets and returns them as plain QWidget
 * pointers, so that callers need not know the concrete widget classes.
 */
#include "app/view/screens/home/panel_pictures.h"

#include "app/view/widgets/custom_emoji_text.h"
#include "app/view/widgets/show_image_by_type.h"

namespace app {

QWidget* makePanelEmojiText(Context& context, const QString& text, const QFont& font,
                            bool upperCaseImages, QWidget* parent) {
  auto* view = new CustomEmojiText(context, parent);
  view->setTextStyle(font, Qt::white);
  view->setText(text, upperCaseImages);
  return view;
}

QWidget* makePanelPicture(Context& context, const std::optional<std::string>& url,
                          QWidget* parent) {
  // An absent url stays absent and is not turned into an empty string.
  return new ShowImageByType(
      context, url ? std::optional<QString>(QString::fromStdString(*url)) : std::nullopt, parent);
}

}  // namespace app

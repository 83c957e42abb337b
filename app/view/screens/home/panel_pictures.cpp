#include "app/view/screens/home/panel_pictures.h"

#include <QLabel>

namespace app {

QWidget* makePanelEmojiText(Context&, const QString& text, const QFont& font, bool,
                            QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  return label;
}

QWidget* makePanelPicture(Context&, const std::optional<std::string>&, QWidget* parent) {
  return new QWidget(parent);
}

}  // namespace app

/*
 * Builds a centred, wrapping label that shows the screen name and route, and puts the route in the
 * object name, so a test can find the placeholder as "placeholder:" plus its route.
 */
#include "tests/app/view/screens/settings/placeholder_screen.h"

#include <QVBoxLayout>

namespace app {

PlaceholderScreen::PlaceholderScreen(const std::string& screen, const std::string& route)
    : screen_(QString::fromStdString(screen)) {
  setObjectName(QStringLiteral("placeholder:") + QString::fromStdString(route));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(
      QStringLiteral("%1\n%2\n(not built yet)").arg(screen_, QString::fromStdString(route)), this);
  label->setObjectName(QStringLiteral("placeholderText"));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  layout->addWidget(label);
}

}  // namespace app

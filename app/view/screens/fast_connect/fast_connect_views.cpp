/*
 * Hides the two button classes behind plain QWidget pointers, so a screen can create and restyle
 * them without including their headers.
 */
#include "app/view/screens/fast_connect/fast_connect_views.h"

#include "app/view/screens/fast_connect/bolt_button.h"
#include "app/view/screens/fast_connect/connecting_button.h"

namespace app {

QWidget* makeBoltButton(Context& context, std::function<void()> onTap, QWidget* parent) {
  // The button starts dimmed; setBoltEnabledLook() brightens it later.
  auto* button = new BoltButton(context, std::move(onTap), false, parent);
  button->setObjectName(QStringLiteral("boltButton"));
  return button;
}

void setBoltEnabledLook(QWidget* bolt, bool enabled) {
  // A null pointer or a widget of another class is ignored.
  if (auto* button = qobject_cast<BoltButton*>(bolt)) button->setLooksEnabled(enabled);
}

QWidget* makeConnectingButton(Context& context, QWidget* parent) {
  auto* button = new ConnectingButton(context, parent);
  button->setObjectName(QStringLiteral("connectingButton"));
  return button;
}

}  // namespace app

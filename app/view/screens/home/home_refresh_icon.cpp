/*
 * Builds the refresh icon in one of two variants and hides its concrete type behind QWidget, so
 * callers turn it through setHomeRefreshIconRotating.
 */
#include "app/view/screens/home/home_refresh_icon.h"

#include "app/view/widgets/refresh_rotatable_icon.h"

namespace app {

QWidget* makeHomeRefreshIcon(Context& context, QWidget* parent, RefreshIconKind kind) {
  RefreshRotatableIcon::Options options;
  if (kind == RefreshIconKind::pill) {
    options.isBoxed = true;
  } else {
    options.color = QColor::fromRgba(0xFF242424);
    options.padding = QMargins();
    options.isClickable = false;
  }
  auto* icon = new RefreshRotatableIcon(context, options, parent);
  icon->setObjectName(kind == RefreshIconKind::pill ? QStringLiteral("refreshPill")
                                                    : QStringLiteral("refreshTileIcon"));
  // Lets the tap pass through to the tile underneath.
  if (kind == RefreshIconKind::tile) icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  icon->adjustSize();
  return icon;
}

void setHomeRefreshIconRotating(QWidget* icon, bool rotating) {
  // A null pointer or a widget of another class fails the cast and is left alone.
  if (auto* own = qobject_cast<RefreshRotatableIcon*>(icon)) own->setRotating(rotating);
}

}  // namespace app

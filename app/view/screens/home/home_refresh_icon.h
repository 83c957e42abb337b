#pragma once

class QWidget;

namespace app {

class Context;

// The two refresh icons of the connect button area: the tappable pill of the last-update row
// (a tap refreshes the dashboard with toasts) and the still icon inside the expired state's
// refresh tile (dark, no padding, the tile takes the tap).
enum class RefreshIconKind { pill, tile };

QWidget* makeHomeRefreshIcon(Context& context, QWidget* parent, RefreshIconKind kind);
// Turns the icon while a refresh with toasts runs.
void setHomeRefreshIconRotating(QWidget* icon, bool rotating);

}  // namespace app

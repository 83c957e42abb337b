/*
 * Stacks three layers over the root (routes, loading overlay, toasts) and decides which one may
 * receive input. An application-wide event filter finds the current owner, the loading overlay
 * first and then the newest open route, and drops input aimed elsewhere in the root. Routes enter
 * through a push and leave through their dismissal callback, which removes them from the list and
 * schedules their deletion.
 */
#include "app/view/widgets/overlay_host.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "app/view/widgets/app_dialogs.h"
#include "app/view/widgets/app_snack_bar.h"
#include "app/view/widgets/image_blur.h"
#include "app/view/widgets/loading_overlay.h"
#include "app/view/widgets/toast_host.h"

namespace app {

namespace {

// Types not listed here, such as painting and timers, still reach covered widgets.
bool isInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

}  // namespace

OverlayHost::OverlayHost(Context& context, QWidget& root)
    : QObject(&root), context_(context), root_(&root) {
  setObjectName(QStringLiteral("overlayHost"));
  routeLayer_ = new QWidget(&root);
  routeLayer_->setObjectName(QStringLiteral("routeOverlayLayer"));
  routeLayer_->hide();
  loading_ = new LoadingOverlay(context_, &root);
  toasts_ = new ToastHost(context_, &root);
  feedback_ = std::make_unique<KitFeedback>(*this);
  dialogs_ = std::make_unique<KitDialogs>(context_, *this);
  root.installEventFilter(this);
  // The filter on the application sees events before their receivers do, which lets it block input
  // to any widget under the root.
  qApp->installEventFilter(this);
  placeLayers();
}

OverlayHost::~OverlayHost() {
  if (qApp) qApp->removeEventFilter(this);
}

OverlayHost* OverlayHost::of(const QWidget& widget) {
  // The host is a direct child of its root, so climbing the parents finds the nearest one.
  for (const QWidget* w = &widget; w; w = w->parentWidget())
    if (auto* host = w->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
  return nullptr;
}

void OverlayHost::placeLayers() {
  if (!root_) return;
  const QRect area = root_->rect();
  routeLayer_->setGeometry(area);
  for (auto& open : routes_)
    if (open.route) open.route->setGeometry(area);
  loading_->setGeometry(area);
  toasts_->setGeometry(area);
  // The order of these raises sets the stack: routes lowest, toasts on top.
  routeLayer_->raise();
  loading_->raise();
  toasts_->raise();
  toasts_->relayout();
}

ModalRoute* OverlayHost::push(ModalRouteArgs args) {
  const bool blur = args.blur;
  // What lies behind, before the new route covers it.
  QImage backdrop;
  if (blur && root_) {
    const bool toastsShown = toasts_->isVisible();
    // Toasts are hidden for the grab so that they do not end up blurred into the backdrop as well
    // as standing above it.
    toasts_->hide();
    backdrop = blurred(root_->grab().toImage(), 1.5);
    toasts_->setVisible(toastsShown);
  }
  // Toasts stand above the routes: one raised before a dialog opens moves off its panel.
  if (args.panel) keepClearOfToasts(*args.panel);
  auto* route = new ModalRoute(std::move(args), routeLayer_, [this](ModalRoute* r) { closed(r); });
  if (blur) route->setBackdrop(std::move(backdrop));
  // Owner 0 means nobody owns the route, and closing by owner leaves such routes alone.
  routes_.push_back(Open{route, ownerNow_ ? ownerNow_() : 0});
  placeLayers();
  routeLayer_->show();
  route->show();
  route->raise();
  route->setFocus(Qt::OtherFocusReason);
  return route;
}

void OverlayHost::closed(ModalRoute* route) {
  std::erase_if(routes_, [route](const Open& open) { return !open.route || open.route == route; });
  // Deletion waits for the event loop because this runs inside the route's own dismissal, often
  // from one of its event handlers.
  route->deleteLater();
  if (routes_.empty()) routeLayer_->hide();
}

void OverlayHost::closeOwnedBy(std::uint64_t owner) {
  if (owner == 0) return;
  // Each dismissal removes an entry from the route list, so the matches are collected first. The
  // guarded pointers skip a route that goes away meanwhile.
  std::vector<QPointer<ModalRoute>> owned;
  for (const auto& open : routes_)
    if (open.route && open.owner == owner) owned.push_back(open.route);
  // Newest first, as they would be closed by hand.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it)
    if (*it) (*it)->dismiss();
}

// Oldest first, so the last entry is the route on top.
std::vector<ModalRoute*> OverlayHost::routes() const {
  std::vector<ModalRoute*> open;
  for (const auto& r : routes_)
    if (r.route && !r.route->dismissed()) open.push_back(r.route);
  return open;
}

QWidget* OverlayHost::inputOwner() const {
  if (loading_->isShown()) return loading_;
  const auto open = routes();
  return open.empty() ? nullptr : open.back();
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == root_ && event->type() == QEvent::Resize) {
    placeLayers();
    // The resize is only observed; the root still handles it.
    return false;
  }
  if (!isInput(event->type()) || !watched->isWidgetType() || !root_) return false;
  QWidget* owner = inputOwner();
  if (!owner) return false;
  auto* target = static_cast<QWidget*>(watched);
  // Widgets outside the root, such as those in other windows, keep their input.
  if (target != root_ && !root_->isAncestorOf(target)) return false;
  if (target == owner || owner->isAncestorOf(target)) return false;
  // Meant for something under the overlay: dropped.
  event->accept();
  return true;
}

}  // namespace app

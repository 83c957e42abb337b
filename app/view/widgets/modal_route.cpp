/*
 * Covers its layer with a barrier, holds one panel on it and turns presses, drags and keys into a
 * dismissal or an answer. Every change of size, content or drag goes through the same placement,
 * which shifts the resting rectangle by the drag offset. Dismissal hides the route and tells its
 * maker through the callback; the route does not delete itself.
 */
#include "app/view/widgets/modal_route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <vector>

#include "app/view/widgets/kit_style.h"

namespace app {

ModalRoute::ModalRoute(ModalRouteArgs args, QWidget* layer,
                       std::function<void(ModalRoute*)> onDismiss)
    : QWidget(layer), args_(std::move(args)), onDismiss_(std::move(onDismiss)) {
  setObjectName(QStringLiteral("modalRoute"));
  if (args_.panel) {
    args_.panel->setParent(this);
    // Watching the panel lets the route place it again when its content asks for a new layout.
    args_.panel->installEventFilter(this);
  }
  setGeometry(layer->rect());
  // Keys reach the route (a text field in the panel passes Escape on to it).
  setFocusPolicy(Qt::StrongFocus);
  placePanel();
}

void ModalRoute::showEvent(QShowEvent*) {
  // A field in the panel that already has the focus keeps it.
  if (!isAncestorOf(QApplication::focusWidget())) setFocus(Qt::PopupFocusReason);
}

void ModalRoute::keyPressEvent(QKeyEvent* event) {
  // Escape is going back, which closes every route, the retry sheet too (only a tap outside
  // and a drag are refused there).
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    dismiss();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && args_.onReturn) {
    event->accept();
    // The answer may close this route; it stays until the event loop deletes it.
    const auto answer = args_.onReturn;
    answer();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ModalRoute::dismiss() {
  if (dismissed_) return;
  // Set before the callback, so a second or nested call cannot report the same route twice.
  dismissed_ = true;
  hide();
  if (onDismiss_) onDismiss_(this);
}

QRect ModalRoute::panelRest() const {
  if (!args_.panel) return {};
  if (args_.placement == ModalRouteArgs::Placement::bottom) {
    QWidget* panel = args_.panel;
    // Equal minimum and maximum heights mean a fixed height, which wins over the size hint.
    const bool fixed = panel->minimumHeight() == panel->maximumHeight();
    const int h =
        std::min(height(), fixed ? panel->maximumHeight()
                                 : std::max(panel->minimumHeight(), panel->sizeHint().height()));
    return {0, height() - h, width(), h};
  }
  // With a width of 400 and an inset of 40 the panel gets 320. Its height is capped to leave 24
  // above and below, so a route 700 high allows 652.
  const int w = std::max(0, width() - 2 * args_.inset);
  int h = args_.panel->hasHeightForWidth() ? args_.panel->heightForWidth(w)
                                           : args_.panel->sizeHint().height();
  h = std::min(h, std::max(0, height() - 2 * 24));
  return {(width() - w) / 2, (height() - h) / 2, w, h};
}

void ModalRoute::placePanel() {
  if (!args_.panel) return;
  args_.panel->setGeometry(panelRest().translated(0, dragOffset_));
}

void ModalRoute::resizeEvent(QResizeEvent*) { placePanel(); }

void ModalRoute::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!backdrop_.isNull()) p.drawImage(rect(), backdrop_);
  p.fillRect(rect(), kit::color(args_.barrierColor));
}

void ModalRoute::mousePressEvent(QMouseEvent* event) {
  event->accept();
  const QPoint at = event->position().toPoint();
  if (args_.panel && args_.panel->geometry().contains(at)) {
    if (args_.draggable) {
      dragging_ = true;
      dragStartY_ = event->globalPosition().y();
    }
    return;
  }
  if (args_.barrierDismissible) dismiss();
}

void ModalRoute::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!dragging_) return;
  // Upward movement counts as 0, so the panel never rises above its rest.
  dragOffset_ = std::max(0, static_cast<int>(event->globalPosition().y() - dragStartY_));
  placePanel();
}

void ModalRoute::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!dragging_) return;
  dragging_ = false;
  const int panelHeight = args_.panel ? args_.panel->height() : 0;
  // The drag must pass a third of the panel: at a height of 300, 100 pixels spring back and 101
  // close it.
  const bool farEnough = dragOffset_ > panelHeight / 3;
  dragOffset_ = 0;
  if (farEnough) {
    dismiss();
    return;
  }
  placePanel();
}

bool ModalRoute::eventFilter(QObject* watched, QEvent* event) {
  if (watched == args_.panel && event->type() == QEvent::LayoutRequest) placePanel();
  return QWidget::eventFilter(watched, event);
}

}  // namespace app

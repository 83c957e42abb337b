/*
 * Opens a menu over the window that holds the wrapped child and closes it at a press outside it.
 * Taps and outside presses only switch the controller, whose changed signal runs updateView(),
 * which builds or removes the floating widgets. Those are children of the window, not of this
 * widget, so performLayout() maps the child's place into window coordinates and eventFilter()
 * repeats it when the window changes size.
 */
#include "app/view/widgets/custom_popup_menu.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/view/theme/screen_util.h"

namespace app {

namespace {

// The 20 by 20 arrow, turned by 180 degrees for the one under the menu.
class MenuArrow : public QWidget {
 public:
  MenuArrow(QWidget* parent, Argb color, bool turned)
      : QWidget(parent), color_(color), turned_(turned) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(CustomPopupMenu::kArrowSize, CustomPopupMenu::kArrowSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (turned_) {
      // Turns about the centre instead of the top left corner: in the 20 by 20 box the point (0,
      // 0) lands on (20, 20), so the arrow stays inside the widget.
      painter.translate(width() / 2.0, height() / 2.0);
      painter.rotate(180);
      painter.translate(-width() / 2.0, -height() / 2.0);
    }
    painter.fillPath(arrowClipPath(QSizeF(size())), QColor::fromRgba(color_));
  }

 private:
  Argb color_;
  bool turned_;
};

}  // namespace

CustomPopupMenu::CustomPopupMenu(Context& context, Argb arrowColor, QWidget* child,
                                 MenuBuilder menuBuilder, double horizontalMargin, QWidget* parent)
    : QWidget(parent),
      context_(context),
      arrowColor_(arrowColor),
      child_(child),
      menuBuilder_(std::move(menuBuilder)),
      horizontalMargin_(horizontalMargin) {
  setObjectName(QStringLiteral("CustomPopupMenu"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (child_) layout->addWidget(child_);
  connect(&controller_, &CustomPopupMenuController::changed, this, &CustomPopupMenu::updateView);
}

CustomPopupMenu::~CustomPopupMenu() {
  // The floating widgets belong to the window and would outlive this object, so they are removed
  // here by a direct call that does not need the signal.
  disconnect(&controller_, nullptr, this, nullptr);
  hideMenu();
}

void CustomPopupMenu::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  event->accept();
}

void CustomPopupMenu::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  // A press dragged off the widget and released there is no tap; pressed_ is cleared by then, so
  // the next release needs a press of its own.
  if (!rect().contains(event->position().toPoint())) return;
  if (canResponse_) controller_.showMenu();
}

void CustomPopupMenu::hideEvent(QHideEvent* event) {
  // The route that holds the view is being left: the menu goes first.
  if (isMenuShowing()) controller_.hideMenu();
  QWidget::hideEvent(event);
}

void CustomPopupMenu::updateView() {
  if (controller_.menuIsShowing) {
    showMenu();
  } else {
    hideMenu();
  }
}

void CustomPopupMenu::hideMenu() {
  // The controller announces even an unchanged value, so this may run with nothing open.
  if (!content_ && !overlay_) return;
  if (overlay_) overlay_->removeEventFilter(this);
  qApp->removeEventFilter(this);
  // Later, not now: the press that closes the menu may still be on its way through them.
  for (QPointer<QWidget>* part : {&content_, &arrow_, &downArrow_}) {
    if (*part) {
      (*part)->hide();
      (*part)->deleteLater();
    }
    *part = nullptr;
  }
  overlay_ = nullptr;
}

void CustomPopupMenu::showMenu() {
  // A repeated announcement while the menu is open only places it again; the builder is not called
  // a second time.
  if (content_) {
    performLayout();
    return;
  }
  QWidget* window = this->window();
  // A widget that is its own window has nothing around it to hold the menu, so none is built.
  if (!window || window == this) return;
  overlay_ = window;
  QWidget* menu = menuBuilder_ ? menuBuilder_() : nullptr;
  if (!menu) menu = new QWidget;
  // The content on a transparent surface, only as high as it needs.
  auto* surface = new QWidget(window);
  surface->setObjectName(QStringLiteral("popupMenuContent"));
  surface->setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(surface);
  column->setContentsMargins(0, 0, 0, 0);
  // The layout puts no size limits on the surface; performLayout() alone decides its geometry.
  column->setSizeConstraint(QLayout::SetNoConstraint);
  column->addWidget(menu);
  content_ = surface;
  arrow_ = new MenuArrow(window, arrowColor_, false);
  arrow_->setObjectName(QStringLiteral("popupMenuArrow"));
  downArrow_ = new MenuArrow(window, arrowColor_, true);
  downArrow_->setObjectName(QStringLiteral("popupMenuDownArrow"));
  // Placed before being shown, so the parts do not appear first at the window's corner.
  performLayout();
  content_->show();
  arrow_->show();
  downArrow_->show();
  content_->raise();
  arrow_->raise();
  downArrow_->raise();
  // The window's filter brings its resizes and layout requests; the application's brings presses
  // on whichever widget they hit.
  window->installEventFilter(this);
  qApp->installEventFilter(this);
}

void CustomPopupMenu::performLayout() {
  if (!content_ || !overlay_) return;
  auto& su = context_.get<ScreenUtil>();
  MenuLayoutInput in;
  // Layout coordinates leave out the margin on both sides. In a 400-wide window with a margin of
  // 10 the layout is 380 wide, and a child at window x 50 has its anchor at 40; the origin below
  // adds the 10 back.
  const double width = std::max(0.0, overlay_->width() - 2 * horizontalMargin_);
  in.size = QSizeF(width, overlay_->height());
  in.anchorSize = QSizeF(size());
  in.anchorOffset = QPointF(mapTo(overlay_, QPoint(0, 0))) - QPointF(horizontalMargin_, 0);
  in.verticalMargin = kVerticalMargin;
  // Loose constraints: at most the layout's width.
  const QSize hint = content_->sizeHint();
  // The width is cut first and the height asked for that width, so content that wraps when
  // narrowed gets room for its extra lines.
  const int contentWidth = std::min(hint.width(), static_cast<int>(width));
  const int contentHeight =
      content_->hasHeightForWidth() ? content_->heightForWidth(contentWidth) : hint.height();
  in.contentSize = QSizeF(contentWidth, std::min<double>(contentHeight, overlay_->height()));
  in.arrowSize = showArrow ? QSizeF(kArrowSize, kArrowSize) : QSizeF();
  in.rightToLeft = isLanguageRTL(context_);
  in.windowWidth = su.designSize().width() * su.scaleWidth();
  in.scaleWidth = su.scaleWidth();
  lastLayout_ = layoutPopupMenu(in);
  menuRect_ = lastLayout_.content;
  const QPointF origin(horizontalMargin_, 0);
  content_->setGeometry(lastLayout_.content.translated(origin).toRect());
  arrow_->move((lastLayout_.arrow + origin).toPoint());
  // Rounded down, so the arrow still overlaps the menu's bottom edge.
  const QPointF down = lastLayout_.downArrow + origin;
  downArrow_->move(qFloor(down.x()), qFloor(down.y()));
}

bool CustomPopupMenu::eventFilter(QObject* watched, QEvent* event) {
  if (watched == overlay_ &&
      (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
    performLayout();
    return false;
  }
  // The application filter also sees presses sent to objects that are not widgets; the type test
  // must come before the cast.
  if (event->type() != QEvent::MouseButtonPress || !overlay_ || !watched->isWidgetType())
    return false;
  auto* widget = static_cast<QWidget*>(watched);
  // A press in another window, such as a separate dialog, leaves the menu open.
  if (widget->window() != overlay_) return false;
  auto* press = static_cast<QMouseEvent*>(event);
  // A press travels from the widget under it to its parents; look at it once.
  if (press->timestamp() == lastPressTimestamp_ && press->globalPosition() == lastPressPosition_)
    return false;
  lastPressTimestamp_ = press->timestamp();
  lastPressPosition_ = press->globalPosition();
  onOverlayPress(overlay_->mapFromGlobal(press->globalPosition()));
  return false;  // the press goes on to the views underneath
}

void CustomPopupMenu::onOverlayPress(QPointF p) {
  // menuRect_ is in layout coordinates, so the margin is taken off the window position before the
  // test.
  if (menuRect_.contains(QPointF(p.x() - horizontalMargin_, p.y()))) return;
  controller_.hideMenu();
  // The closing press still reaches the child if it lies there. Released 120 ms later, it finds
  // canResponse_ false and the menu stays closed.
  canResponse_ = false;
  // The widget may be deleted before the delay ends; the guarded pointer is null then and the
  // callback does nothing.
  QPointer<CustomPopupMenu> self(this);
  context_.get<Scheduler>().callAfter(std::chrono::milliseconds(kReopenGuardMs), [self] {
    if (self) self->canResponse_ = true;
  });
}

}  // namespace app

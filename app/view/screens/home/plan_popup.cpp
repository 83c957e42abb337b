#include "app/view/screens/home/plan_popup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/data/storage/shared_store.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

// The menu layer over the whole window: the content above the anchor and a down arrow under
// it. A press outside the content closes it.
class PopupLayer : public QWidget {
 public:
  PopupLayer(QWidget* window, QWidget* content, Argb arrowColor)
      : QWidget(window), content_(content), arrowColor_(arrowColor) {
    setObjectName(QStringLiteral("planPopupLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    content_->setParent(window);
    setGeometry(window->rect());
  }
  ~PopupLayer() override {
    if (content_) content_->deleteLater();
  }
  void place(const QRect& contentRect, QPointF arrowTip) {
    content_->setGeometry(contentRect);
    arrow_ = arrowTip;
    content_->show();
    content_->raise();
    show();
    raise();
  }
  QWidget* content() const { return content_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tri;
    tri.moveTo(arrow_.x() - 10, arrow_.y() - 10.1);
    tri.lineTo(arrow_.x() + 10, arrow_.y() - 10.1);
    tri.lineTo(arrow_);
    tri.closeSubpath();
    p.fillPath(tri, QColor::fromRgba(arrowColor_));
  }

 private:
  QPointer<QWidget> content_;
  Argb arrowColor_;
  QPointF arrow_;
};

class PlanPopup : public QWidget {
 public:
  PlanPopup(Context& context, QWidget* child, std::function<QWidget*()> builder, Argb arrowColor,
            double margin, QWidget* parent)
      : QWidget(parent),
        context_(context),
        builder_(std::move(builder)),
        arrowColor_(arrowColor),
        margin_(margin) {
    setObjectName(QStringLiteral("CustomPopupMenu"));
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(child);
    setCursor(Qt::PointingHandCursor);
  }
  ~PlanPopup() override { hideMenu(); }

  QWidget* showMenu() {
    hideMenu();
    QWidget* window = this->window();
    QWidget* content = builder_();
    layer_ = new PopupLayer(window, content, arrowColor_);
    const double width = window->width() - 2 * margin_;
    content->setFixedWidth(static_cast<int>(width));
    content->adjustSize();
    const QPoint anchor = mapTo(window, QPoint(0, 0));
    const double arrowHeight = 10;
    const int contentY = anchor.y() - static_cast<int>(arrowHeight) - content->height();
    const QRect rect(static_cast<int>(margin_), contentY, static_cast<int>(width),
                     content->height());
    // The arrow stands near the end side of the window, as the menu is as wide as it allows.
    const bool rtl = context_.get<SharedStore>().getLanguage() == "fa" ||
                     context_.get<SharedStore>().getLanguage() == "ar";
    auto& su = kit::units(context_);
    const double arrowX = margin_ + (rtl ? su.w(34) : window->width() - su.w(68)) + 10;
    content->setProperty("backdrop", window->grab(rect));
    layer_->place(rect, QPointF(arrowX, anchor.y()));
    qApp->installEventFilter(this);
    return content;
  }
  void hideMenu() {
    if (layer_) {
      qApp->removeEventFilter(this);
      delete layer_.data();
    }
  }
  QWidget* menu() const { return layer_ ? layer_->content() : nullptr; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!rect().contains(event->position().toPoint())) return;
    if (!canRespond_) return;
    showMenu();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && layer_) {
      auto* widget = qobject_cast<QWidget*>(watched);
      QWidget* content = layer_->content();
      if (widget && content && (widget == content || content->isAncestorOf(widget)))
        return false;
      hideMenu();
      // The press that closes the menu on the child must not open it again.
      canRespond_ = false;
      QTimer::singleShot(300, this, [this] { canRespond_ = true; });
    }
    return false;
  }

 private:
  Context& context_;
  std::function<QWidget*()> builder_;
  Argb arrowColor_;
  double margin_;
  QPointer<PopupLayer> layer_;
  bool canRespond_ = true;
};

}  // namespace

QWidget* makePlanPopup(Context& context, QWidget* child, std::function<QWidget*()> menuBuilder,
                       Argb arrowColor, double horizontalMargin, QWidget* parent) {
  return new PlanPopup(context, child, std::move(menuBuilder), arrowColor, horizontalMargin,
                       parent);
}

QWidget* openPlanPopup(QWidget* popup) {
  auto* own = dynamic_cast<PlanPopup*>(popup);
  return own ? own->showMenu() : nullptr;
}

QWidget* openPlanMenu(QWidget* popup) {
  auto* own = dynamic_cast<PlanPopup*>(popup);
  return own ? own->menu() : nullptr;
}

}  // namespace app

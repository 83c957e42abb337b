#include "app/view/screens/home/home_refresh_icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>
#include <cmath>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/logic/controllers/main_controller.h"
#include "app/view/screens/home/home_icons.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

class HomeRefreshIcon : public QWidget {
 public:
  HomeRefreshIcon(Context& context, QWidget* parent, RefreshIconKind kind)
      : QWidget(parent), context_(context), kind_(kind) {
    setObjectName(kind == RefreshIconKind::pill ? QStringLiteral("refreshPill")
                                                : QStringLiteral("refreshTileIcon"));
    auto& su = kit::units(context);
    icon_ = su.r(25);
    if (kind == RefreshIconKind::pill) {
      const int padding = static_cast<int>(std::lround(su.w(5)));
      setFixedSize(35 + 2 * padding, 50);
      setCursor(Qt::PointingHandCursor);
    } else {
      setFixedSize(static_cast<int>(std::ceil(icon_)), static_cast<int>(std::ceil(icon_)));
      setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    spin_.setStartValue(0.0);
    spin_.setEndValue(360.0);
    spin_.setDuration(2000);
    spin_.setLoopCount(-1);
    QObject::connect(&spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  }

  void setRotating(bool rotating) {
    setProperty("rotating", rotating);
    if (rotating && spin_.state() != QAbstractAnimation::Running) spin_.start();
    if (!rotating && spin_.state() == QAbstractAnimation::Running) {
      spin_.stop();
      spin_.setCurrentTime(0);
      update();
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    p.translate(box.center());
    p.rotate(spin_.state() == QAbstractAnimation::Running ? spin_.currentValue().toDouble() : 0);
    p.translate(-box.center());
    if (kind_ == RefreshIconKind::pill) {
      const QRectF pill(box.center().x() - 17.5, 0, 35, 50);
      QPainterPath path;
      path.addRoundedRect(pill, 17.5, 17.5);
      p.fillPath(path, kit::color(kit::colors(context_).refreshIconColor));
    }
    const QRectF iconBox(box.center() - QPointF(icon_ / 2 * 0.7, icon_ / 2 * 0.7),
                         QSizeF(icon_ * 0.7, icon_ * 0.7));
    paintHomeIcon(p, HomeIcon::refresh, iconBox,
                  QColor::fromRgba(kind_ == RefreshIconKind::pill ? 0xFFFFFFFF : 0xFF242424));
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (kind_ != RefreshIconKind::pill || !rect().contains(event->position().toPoint())) return;
    FetchDataArgs args;
    args.forceFetch = true;
    args.refreshServers = true;
    args.reconnectIfPossible = true;
    args.showToast = true;
    args.navigate = false;
    startDetached(context_.get<MainController>().fetchData(args));
  }

 private:
  Context& context_;
  RefreshIconKind kind_;
  double icon_ = 25;
  QVariantAnimation spin_;
};

}  // namespace

QWidget* makeHomeRefreshIcon(Context& context, QWidget* parent, RefreshIconKind kind) {
  return new HomeRefreshIcon(context, parent, kind);
}

void setHomeRefreshIconRotating(QWidget* icon, bool rotating) {
  if (auto* own = dynamic_cast<HomeRefreshIcon*>(icon)) own->setRotating(rotating);
}

}  // namespace app

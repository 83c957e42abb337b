/*
 * Lays out a screen as a column of optional top bar and stretching body, with the drawer, its
 * scrim and the emergency button floating above as children outside the layout. The constructor
 * creates the widgets once; rebuild then applies everything that depends on theme, scale or
 * connection state, and ends in placeOverlays, which sets positions and stacking. Controller
 * signals, resizes and palette, font or direction changes all lead to rebuild, so it must stay
 * repeatable. Opening and closing the drawer needs only placeOverlays.
 */
#include "app/view/widgets/app_scaffold.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/emergency_connect_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/shell/emergency_connect.h"
#include "app/view/shell/emergency_connect_button.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

// The emergency button floats this far from the bottom and the end edge.
constexpr int kEmergencyMargin = 16;

// An icon button of the top bar: the rounded back arrow (mirrored right to left) or a given
// icon.
class BarIconButton : public QAbstractButton {
 public:
  BarIconButton(std::optional<QIcon> icon, QWidget* parent)
      : QAbstractButton(parent), icon_(std::move(icon)) {
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    // At the 40 by 40 size hint the circle is wider than the button, so the widget's edges cut it
    // off.
    if (isDown()) {
      // Splash radius 25.
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, 40));
      p.drawEllipse(c, 25, 25);
    }
    // A given icon is drawn 24 by 24 around the centre and is not mirrored; only the arrow below
    // follows the layout direction.
    if (icon_) {
      icon_->paint(&p, QRect(QPoint(int(c.x()) - 12, int(c.y()) - 12), QSize(24, 24)));
      return;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    p.translate(c);
    // The arrow is drawn around the origin, so flipping x moves its tip from -8 to 8 without
    // shifting it off centre.
    if (rtl) p.scale(-1, 1);
    QPainterPath arrow;
    arrow.moveTo(8, 0);
    arrow.lineTo(-8, 0);
    arrow.moveTo(-1, -7);
    arrow.lineTo(-8, 0);
    arrow.lineTo(-1, 7);
    p.setPen(QPen(palette().color(QPalette::WindowText), 2.2, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.drawPath(arrow);
  }

 private:
  std::optional<QIcon> icon_;
};

// The drawer's scrim: transparent, a press outside the drawer closes it.
class DrawerScrim : public QWidget {
 public:
  DrawerScrim(std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("appScaffoldDrawerScrim"));
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The accepted press ends here and does not travel on to the frame.
    event->accept();
    if (onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

AppScaffold::AppScaffold(Context& context, AppScaffoldArgs args, QWidget* parent)
    : QWidget(parent), context_(context), args_(std::move(args)) {
  setObjectName(QStringLiteral("appScaffold"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  // A drawer icon alone does not bring up a bar; a title, an action or a back button does.
  if (args_.title || args_.action || args_.hasBackButton) buildTopBar();

  bodyHolder_ = new QWidget(this);
  bodyHolder_->setObjectName(QStringLiteral("appScaffoldBody"));
  auto* bodyLayout = new QVBoxLayout(bodyHolder_);
  bodyLayout->setSpacing(0);
  body_ = args_.body;
  if (body_) bodyLayout->addWidget(body_);
  // The holder takes all the height the bar leaves, even when there is no body.
  layout_->addWidget(bodyHolder_, 1);

  if (args_.drawer) {
    // Scrim and panel exist only as a pair, so a check of drawerPanel_ covers both.
    drawerScrim_ = new DrawerScrim([this] { closeDrawer(); }, this);
    drawerScrim_->hide();
    drawerPanel_ = new QWidget(this);
    drawerPanel_->setObjectName(QStringLiteral("appScaffoldDrawer"));
    // The open drawer takes the keys, so that Escape reaches the frame.
    drawerPanel_->setFocusPolicy(Qt::StrongFocus);
    auto* drawerLayout = new QVBoxLayout(drawerPanel_);
    drawerLayout->setContentsMargins(0, 0, 0, 0);
    drawerLayout->addWidget(args_.drawer);
    drawerPanel_->hide();
  }

  // Not added to layout_, so it takes no room from the body; placeOverlays positions it by hand.
  emergency_ = new EmergencyConnectButton(context_, this);

  // The emergency button follows the connection; the title follows the dashboard's name.
  connect(&context_.get<ConnectionController>(), &ConnectionController::connectionChanged, this,
          [this] { rebuild(); });
  connect(&context_.get<AccountController>(), &AccountController::dashboardChanged, this,
          [this] { rebuild(); });
  connect(&context_.get<EmergencyConnect>(), &EmergencyConnect::pressFinished, this,
          [this] { rebuild(); });
  connect(&context_.get<EmergencyConnectController>(), &EmergencyConnectController::configArrived,
          this, [this] { rebuild(); });
  // Fills in fonts, margins and the gradient for the first time, and needs the widgets made above,
  // emergency_ included.
  rebuild();
}

AppScaffold::~AppScaffold() = default;

void AppScaffold::buildTopBar() {
  topBar_ = new QWidget(this);
  topBar_->setObjectName(QStringLiteral("appScaffoldTopBar"));
  auto* bar = new QGridLayout(topBar_);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->setColumnStretch(1, 1);
  if (args_.title) {
    title_ = new QLabel(*args_.title, topBar_);
    title_->setObjectName(QStringLiteral("appScaffoldTitle"));
    title_->setAlignment(Qt::AlignCenter);
    // The title spans all three columns, so it is centred on the whole bar and not on the space
    // between the leading button and the action.
    bar->addWidget(title_, 0, 0, 1, 3, Qt::AlignCenter);
  }
  // The back button wins: a frame with both a back button and a drawer shows no drawer icon.
  if (args_.hasBackButton) {
    leading_ = new BarIconButton(std::nullopt, topBar_);
    leading_->setObjectName(QStringLiteral("appScaffoldBack"));
    connect(leading_, &QAbstractButton::clicked, this, [this] { goBack(); });
    bar->addWidget(leading_, 0, 0, Qt::AlignLeading | Qt::AlignVCenter);
  } else if (args_.drawer && args_.drawerIcon) {
    // The holder carries the scaled start inset, which rebuild finds by the layout's object name;
    // renaming it there or here breaks the inset.
    auto* holder = new QWidget(topBar_);
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setObjectName(QStringLiteral("drawerIconInset"));
    leading_ = new BarIconButton(args_.drawerIcon, holder);
    leading_->setObjectName(QStringLiteral("appScaffoldDrawerButton"));
    holderLayout->addWidget(leading_);
    connect(leading_, &QAbstractButton::clicked, this, [this] { openDrawer(); });
    bar->addWidget(holder, 0, 0, Qt::AlignLeading | Qt::AlignVCenter);
  }
  if (args_.action) bar->addWidget(args_.action, 0, 2, Qt::AlignTrailing | Qt::AlignVCenter);
  layout_->addWidget(topBar_);
}

// Sets values outright and never adds to earlier ones, so running it again with the same state
// gives the same result. The button's visibility must be set before the margins, because
// emergencyBand reads it.
void AppScaffold::rebuild() {
  auto& units = kit::units(context_);
  page_ = kit::colors(context_).backgroundGradient;
  if (topBar_) {
    int barHeight = std::max(1, static_cast<int>(units.h(40) + 0.5));
    if (title_) {
      title_->setFont(kit::font(kit::fonts(context_).families().appFont_sora_regular,
                                kit::fonts(context_).s22(), 900));
      // A short window (a display scale of two) shrinks the bar, never below its title.
      barHeight = std::max(barHeight, title_->sizeHint().height());
    }
    topBar_->setFixedHeight(barHeight);
    // Found only when the drawer icon was built; a bar with a back button skips this.
    if (auto* inset = topBar_->findChild<QHBoxLayout*>(QStringLiteral("drawerIconInset")))
      inset->setContentsMargins(static_cast<int>(units.w(15) + 0.5), 0, 0, 0);
  }
  auto& emergency = context_.get<EmergencyConnect>();
  emergency_->setVisible(emergency.visible());
  emergency_->refresh();

  QMargins padding = args_.padding.value_or(
      QMargins(static_cast<int>(units.w(15) + 0.5), 0, static_cast<int>(units.w(15) + 0.5), 0));
  // Takes the larger of the two, not their sum: a bottom padding of 20 with a band of 72 gives 72,
  // and with the button hidden it stays 20.
  if (args_.clearOfEmergencyButton) padding.setBottom(std::max(padding.bottom(), emergencyBand()));
  bodyHolder_->layout()->setContentsMargins(padding);
  if (auto* scroll = qobject_cast<QScrollArea*>(body_); args_.scrollsClearOfEmergencyButton &&
                                                        scroll && scroll->widget() &&
                                                        scroll->widget()->layout()) {
    QLayout* content = scroll->widget()->layout();
    QMargins margins = content->contentsMargins();
    // Replaces the content's own bottom margin, so repeated rebuilds do not pile up; it goes to 0
    // when the button hides.
    margins.setBottom(emergencyBand());
    content->setContentsMargins(margins);
  }
  placeOverlays();
  update();
}

int AppScaffold::emergencyBand() const {
  // Set at rebuild, whether or not the frame is shown yet.
  if (!emergency_ || emergency_->isHidden()) return 0;
  // A button 48 high gives 48 + 16 + 8 = 72.
  return emergency_->height() + kEmergencyMargin + 8;
}

void AppScaffold::placeOverlays() {
  if (drawerPanel_) {
    // At most 304 wide, leaving 56 of the scrim free to press: a frame of 360 gives 304, one of
    // 300 gives 244, and one under 56 gives 0, not a negative width.
    const int width = std::min(304, std::max(0, this->width() - 56));
    const bool rtl = kit::isRtl(*this);
    drawerPanel_->setGeometry(rtl ? this->width() - width : 0, 0, width, height());
    drawerScrim_->setGeometry(rect());
  }
  // Floats 16 from the bottom and the end edge.
  const QSize size = emergency_->size();
  // In a frame 400 wide a button 56 wide sits at x = 328, or at 16 right to left.
  const int x = kit::isRtl(*this) ? kEmergencyMargin : width() - size.width() - kEmergencyMargin;
  emergency_->move(x, height() - size.height() - kEmergencyMargin);
  // Over the body; under the open drawer and its scrim, faint, where a press closes the drawer.
  const bool drawerOpen = isDrawerOpen();
  emergency_->setMuted(drawerOpen);
  // Each raise goes to the top, so the order matters: button, then scrim, then panel leaves the
  // panel uppermost and the button beneath the scrim.
  emergency_->raise();
  if (drawerOpen) {
    drawerScrim_->raise();
    drawerPanel_->raise();
  }
}

void AppScaffold::openDrawer() {
  if (!drawerPanel_) return;
  drawerScrim_->show();
  drawerPanel_->show();
  // Comes after show(), since placeOverlays asks isDrawerOpen for the muting and the stacking.
  placeOverlays();
  // Focus already inside the drawer is left alone, so opening it again does not take the keys from
  // a view there.
  if (!drawerPanel_->isAncestorOf(QApplication::focusWidget()))
    drawerPanel_->setFocus(Qt::PopupFocusReason);
}

void AppScaffold::goBack() {
  // onBack runs first and does not replace the navigation; the navigator goes back in either case.
  if (args_.onBack) args_.onBack();
  context_.get<Navigator>().back();
}

void AppScaffold::keyPressEvent(QKeyEvent* event) {
  // The drawer comes first: with it open on a frame with a back button, one Escape closes it and a
  // second goes back.
  if (event->key() == Qt::Key_Escape && isDrawerOpen()) {
    event->accept();
    closeDrawer();
    return;
  }
  if (event->key() == Qt::Key_Escape && args_.hasBackButton) {
    event->accept();
    goBack();
    return;
  }
  QWidget::keyPressEvent(event);
}

void AppScaffold::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Asks the window for its focus widget, as the application reports none while the window is
  // inactive.
  if (args_.hasBackButton && !isAncestorOf(window()->focusWidget())) setFocus(Qt::OtherFocusReason);
}

void AppScaffold::closeDrawer() {
  if (!drawerPanel_) return;
  drawerPanel_->hide();
  drawerScrim_->hide();
  // Lifts the muting and brings the button back to the top.
  placeOverlays();
}

// Open also while the frame itself is not shown (a screen above it).
bool AppScaffold::isDrawerOpen() const { return drawerPanel_ && drawerPanel_->isVisibleTo(this); }

void AppScaffold::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Uses the colours rebuild stored, so a new gradient shows only after a rebuild.
  const auto& page = page_;
  QLinearGradient g(rect().topLeft(), rect().bottomRight());
  kit::setEvenStops(g, page);
  p.fillRect(rect(), g);
}

void AppScaffold::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
      // emergency_ is null until late in the constructor and rebuild dereferences it; a change
      // arriving earlier is covered by the constructor's own rebuild. The title's font is set on
      // the label, so it does not come back here as a FontChange.
      if (emergency_) rebuild();
      break;
    default:
      break;
  }
}

void AppScaffold::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The layout does not move the floating children, so each resize has to place them again.
  rebuild();
}

}  // namespace app

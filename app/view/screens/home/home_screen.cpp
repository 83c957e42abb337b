/*
 * Assembles the home page and keeps it in step with the controllers. Their change signals lead to
 * one refresh, which updates the fixed parts, picks the contents of two animated slots, chooses
 * the background and then lays everything out by hand. The layout follows content because it
 * depends on the size hints of what is shown. AnimatedSlot swaps one widget for another with a
 * transition, driven by a key that names the content. Work that should wait until the event loop
 * runs again, such as the update check, is deferred to afterFrame.
 */
#include "app/view/screens/home/home_screen.h"

#include <QEvent>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/core/config/api_environment.h"
#include "app/core/constant/enums.h"
#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/storage/process_values.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/connected_info_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/emergency_connect_controller.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "app/logic/settings/settings_controller.h"
#include "app/view/screens/drawer/navigation_drawer.h"
#include "app/view/screens/home/account_plan_information.h"
#include "app/view/screens/home/connect_vpn_button.h"
#include "app/view/screens/home/connection_info_widget.h"
#include "app/view/screens/home/connection_status_icons.h"
#include "app/view/screens/home/home_logic.h"
#include "app/view/screens/home/traffic_speed_widget.h"
#include "app/view/screens/home/vpn_control_panel.h"
#include "app/view/shell/emergency_connect.h"
#include "app/view/shell/emergency_connect_button.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/pixels.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/asset_picture.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/toast_host.h"

namespace app {

namespace {

// Both curves run from 0 to 1. Halfway through, the entering curve is already at 0.875 and the
// leaving one just at 0.125, so new content arrives quickly while the old lingers.
double easeOutCubic(double t) { return 1 - std::pow(1 - t, 3); }
double easeInCubic(double t) { return t * t * t; }

QIcon menuIcon() {
  QPixmap pixmap(48, 48);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(Qt::white, 4);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  for (int y : {14, 24, 34}) p.drawLine(10, y, 38, y);
  return QIcon(pixmap);
}

// The traffic row of a normal connection: the speed card and the connection card side by side.
class TrafficRow : public QWidget {
 public:
  TrafficRow(Context& context, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trafficRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(nearestPixels(kit::units(context).w(12)));
    speed = new TrafficSpeedWidget(context, this);
    info = new ConnectionInfoWidget(context, this);
    row->addWidget(speed, 1, Qt::AlignBottom);
    row->addWidget(info, 1, Qt::AlignBottom);
  }
  TrafficSpeedWidget* speed;
  ConnectionInfoWidget* info;
};

// The keys tell a slot whether its content changed. The empty state has a key of its own, 0, so
// switching to it runs the leaving transition too.
enum LowerKey { kNone = 0, kPlan = 1, kTraffic = 2 };
enum StatusKey { kNoIcons = 0, kIcons = 1 };

}  // namespace

AnimatedSlot::AnimatedSlot(QWidget* host, Motion motion, int durationMs)
    : QObject(host), host_(host), motion_(motion), duration_(durationMs) {
  animation_ = new QVariantAnimation(this);
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  animation_->setDuration(durationMs);
  connect(animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { apply(v.toDouble()); });
  connect(animation_, &QVariantAnimation::finished, this, [this] { apply(1); });
}

// Swaps the content when the key differs. With an unchanged key build is not called, so the caller
// has to refresh the existing widget itself. A null result from build empties the slot.
void AnimatedSlot::show(int key, const std::function<QWidget*()>& build) {
  if (key == key_) return;
  // The first content appears in place without a transition; -1000 marks a slot that has shown
  // nothing yet.
  const bool first = key_ == -1000;
  key_ = key;
  // One leaving widget is kept at a time. If C is shown while A is still giving way to B, A is
  // deleted at once, B starts to leave and C enters.
  if (outgoing_) delete outgoing_.data();
  outgoing_ = current_;
  current_ = build ? build() : nullptr;
  if (current_) {
    current_->setParent(host_);
    current_->show();
  }
  animation_->stop();
  if (first) {
    apply(1);
    return;
  }
  // Puts the new widget at its starting position and opacity before the first tick, so it does not
  // flash up in full.
  apply(0);
  animation_->start();
}

void AnimatedSlot::place(const QRect& box, Qt::Alignment alignment) {
  box_ = box;
  alignment_ = alignment;
  // Applies the current progress again, so a resize in the middle of a transition moves the
  // widgets without restarting it.
  apply(t_);
}

void AnimatedSlot::finish() {
  animation_->stop();
  // Stopping an animation does not emit finished, so the end state, including the removal of the
  // leaving widget, is applied here.
  apply(1);
}

// Places both widgets for progress t from 0 to 1. The position is worked out anew from the box at
// each step and the offset is added to it, so rounding errors do not add up.
void AnimatedSlot::apply(double t) {
  t_ = t;
  auto placeIn = [this](QWidget* w, double dx, double dy) {
    QSize size = w->sizeHint().expandedTo(w->minimumSize());
    // Horizontal centring here means filling the width of the box. A maximum height replaces the
    // hinted one, and the box limits both at the end.
    if (alignment_ & Qt::AlignHCenter) size.setWidth(box_.width());
    if (w->maximumHeight() < QWIDGETSIZE_MAX) size.setHeight(w->maximumHeight());
    size = size.boundedTo(box_.size());
    int x = box_.left();
    // The 1 is needed because QRect::right() and bottom() name the last pixel inside the
    // rectangle.
    if (alignment_ & Qt::AlignRight) x = box_.right() - size.width() + 1;
    int y = box_.bottom() - size.height() + 1;
    if (alignment_ & Qt::AlignVCenter) {
      // (−1, −0.3): 35 % of the free height from the top.
      y = box_.top() + static_cast<int>(std::lround((box_.height() - size.height()) * 0.35));
    }
    w->setGeometry(x + static_cast<int>(dx), y + static_cast<int>(dy), size.width(), size.height());
  };
  auto opacity = [](QWidget* w, double value) {
    if (value >= 1) {
      // Removing the effect also deletes it, so a settled widget paints directly and not through
      // an offscreen copy.
      w->setGraphicsEffect(nullptr);
      return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (!effect) {
      effect = new QGraphicsOpacityEffect(w);
      w->setGraphicsEffect(effect);
    }
    effect->setOpacity(value);
  };
  if (current_) {
    const double in = easeOutCubic(t);
    double dx = 0, dy = 0;
    QSize size = current_->size();
    if (motion_ == Motion::slideFromLeft)
      dx = -(1 - in) * std::max(size.width(), 1);
    else
      dy = (1 - in) * 0.18 * std::max(current_->height(), 1);
    placeIn(current_, dx, dy);
    opacity(current_, in);
    current_->raise();
  }
  if (outgoing_) {
    if (t >= 1) {
      delete outgoing_.data();
    } else {
      // The leaving widget stays where it is and just fades.
      placeIn(outgoing_, 0, 0);
      opacity(outgoing_, 1 - easeInCubic(t));
    }
  }
}

HomeScreen::HomeScreen(Context& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("HomeScreen"));
  // A window too short for home's parts at their own sizes (a display scale of two) scrolls
  // instead of laying them over each other.
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("homeScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->verticalScrollBar()->setStyleSheet(
      "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
      "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 45%); border-radius: 3px; "
      "min-height: 20px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
  // The page sets its own size in layoutBody; a resizable scroll area would change it as well.
  scroll_->setWidgetResizable(false);
  scroll_->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("homeBody"));
  scroll_->setWidget(body_);
  // After setWidget, which paints the page's own background.
  body_->setAutoFillBackground(false);
  // The layout depends on the viewport, not on this widget, so its resizes are watched. This also
  // covers a change of width when the scroll bar appears.
  scroll_->viewport()->installEventFilter(this);

  auto* drawer = new NavigationBarDrawer(context);
  auto* bell = new NotificationButton(context);

  AppScaffoldArgs args;
  args.title = QString::fromStdString(context.get<DashboardValues>().currentAppName);
  args.body = scroll_;
  args.drawer = drawer;
  args.drawerIcon = menuIcon();
  args.action = bell;
  args.hasBackButton = false;
  args.padding = QMargins(0, 0, 0, 0);
  scaffold_ = new AppScaffold(context, args, this);
  // The drawer is built before the scaffold that holds it, so the callback is set afterwards. The
  // guarded pointer turns a late call into nothing once the scaffold is gone.
  drawer->setCloseDrawer([scaffold = QPointer<AppScaffold>(scaffold_)] {
    if (scaffold) scaffold->closeDrawer();
  });
  auto* frame = new QHBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->addWidget(scaffold_);

  background_ = new QLabel(body_);
  background_->setObjectName(QStringLiteral("homeBackground"));
  background_->setScaledContents(false);
  background_->setAttribute(Qt::WA_TransparentForMouseEvents);
  panel_ = new VpnControlPanel(context, body_);
  // The slots are children of the page and are also held by unique pointers. That is sound because
  // members are destroyed before the QWidget base deletes its children, and a deleted QObject
  // removes itself from its parent.
  statusSlot_ = std::make_unique<AnimatedSlot>(body_, AnimatedSlot::Motion::slideFromLeft, 400);
  lowerSlot_ = std::make_unique<AnimatedSlot>(body_, AnimatedSlot::Motion::riseFromBelow, 350);
  button_ = new ConnectVpnButton(context, body_);
  // Toasts stand where they cover none of home's texts: the tiles, the button's circle and
  // texts (marked by the button), the lower panel.
  keepClearOfToasts(*panel_);
  version_ = new QLabel(body_);
  version_->setObjectName(QStringLiteral("versionText"));
  version_->setAlignment(Qt::AlignCenter);
  version_->setFont(
      kit::font(kit::fonts(context).families().appFont, kit::units(context).sp(10), 400));
  QPalette palette = version_->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  version_->setPalette(palette);
  version_->setText(QStringLiteral("v") + context.get<ApiEnvironment>().currentAppVersion);

  connect(&context.get<ConnectionController>(), &ConnectionController::connectionChanged, this,
          [this] { refresh(); });
  // The emergency button, and with it the room the page leaves below, shows once its
  // configuration has arrived.
  connect(&context.get<EmergencyConnectController>(), &EmergencyConnectController::configArrived,
          this, [this] { refresh(); });
  connect(&context.get<ServerSelectionController>(), &ServerSelectionController::selectionChanged,
          this, [this] { refresh(); });
  connect(&context.get<ConnectedInfoController>(), &ConnectedInfoController::changed, this,
          [this] { refresh(); });
  connect(&context.get<AccountController>(), &AccountController::dashboardChanged, this,
          [this] { refresh(); });
  // A DNS preset picked on its screen shows on the DNS tile when home comes back.
  connect(&context.get<SettingsController>(), &SettingsController::changed, this,
          [this] { refresh(); });
  // The tick of the connected time reaches its label only.
  connect(&context.get<ConnectedInfoController>(), &ConnectedInfoController::connectedTimeChanged,
          button_, [this] { button_->refreshTime(); });
  refresh();
}

HomeScreen::~HomeScreen() = default;

// Brings the whole page up to date and may be called at any time after construction. The fixed
// parts and the slots are updated before layoutBody, which reads their sizes.
void HomeScreen::refresh() {
  panel_->refresh();
  button_->refresh();

  const bool expired = context_.get<AccountController>().isAccountExpired();
  const bool force = context_.get<ProcessValues>().isConnectedToForceVpn();
  // A connection through the emergency configuration does not count here: the plan panel stays and
  // the status icons stay away.
  const bool normalUp =
      context_.get<ConnectionController>().vpnStatus() == ReqStatus::SUCCESS && !force;

  statusSlot_->show(!expired && normalUp ? kIcons : kNoIcons, [this]() -> QWidget* {
    if (context_.get<AccountController>().isAccountExpired()) return nullptr;
    const bool up = context_.get<ConnectionController>().vpnStatus() == ReqStatus::SUCCESS &&
                    !context_.get<ProcessValues>().isConnectedToForceVpn();
    return up ? new ConnectionStatusIcons(context_) : nullptr;
  });
  const int lower = expired ? kNone : (normalUp ? kTraffic : kPlan);
  lowerSlot_->show(lower, [this, lower]() -> QWidget* {
    QWidget* shown = nullptr;
    if (lower == kTraffic) shown = new TrafficRow(context_, nullptr);
    if (lower == kPlan) shown = new AccountPlanInformation(context_);
    if (shown) keepClearOfToasts(*shown);
    return shown;
  });
  // A slot whose key did not change still holds its old widget, so its values are updated here.
  // The casts give null for an empty slot or other content.
  if (auto* icons = dynamic_cast<ConnectionStatusIcons*>(statusSlot_->current())) icons->refresh();
  if (auto* row = dynamic_cast<TrafficRow*>(lowerSlot_->current())) row->info->refresh();
  if (auto* plan = dynamic_cast<AccountPlanInformation*>(lowerSlot_->current())) plan->refresh();

  // The background pattern of the dashboard.
  QString picture;
  if (context_.get<AccountController>().isDashboardLoaded()) {
    const auto& rp = context_.get<AccountController>().loginRp();
    picture = QString::fromStdString(
        getHomeBackgroundImage(rp && rp->data ? rp->data->backgroundPattren : std::nullopt));
  }
  // The property remembers the name of the loaded picture, so the frequent refreshes do not load
  // it again.
  if (background_->property("picture").toString() != picture) {
    background_->setProperty("picture", picture);
    backgroundPixmap_ = picture.isEmpty() ? QPixmap() : assetPixmap(context_, picture);
    // An empty label no longer matches its own size, which makes layoutIn scale the new picture
    // even though the box is unchanged.
    background_->clear();
  }
  background_->setVisible(!picture.isEmpty());

  layoutBody();
  // Several refreshes in one turn of the event loop share a single afterFrame call.
  if (!afterFramePending_) {
    afterFramePending_ = true;
    QTimer::singleShot(0, this, [this] { afterFrame(); });
  }
}

void HomeScreen::finishAnimations() {
  statusSlot_->finish();
  lowerSlot_->finish();
}

bool HomeScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) layoutBody();
  return QWidget::eventFilter(watched, event);
}

// Lays the page out once or twice. If the button lacks 80 pixels in a view 500 high, the second
// pass uses 580: the parts tied to the bottom move down by 80 while the control panel stays, which
// opens the missing room.
void HomeScreen::layoutBody() {
  const QSize view = scroll_->viewport()->size();
  // Laid out in the visible height; where the button does not fit between the panels, the page
  // grows by what it lacks and scrolls.
  const int lacking = layoutIn(QRect(QPoint(0, 0), view));
  const int height = view.height() + lacking;
  if (lacking > 0) layoutIn(QRect(0, 0, view.width(), height));
  if (body_->size() != QSize(view.width(), height)) body_->resize(view.width(), height);
}

// Places all parts in the area and returns how many pixels the button reaches past its band, 0
// when it fits. The order matters: the control panel and the version line bound the middle layer,
// and the lower panel must have its height before the button is fitted above it.
int HomeScreen::layoutIn(const QRect& area) {
  auto& su = kit::units(context_);
  const bool expired = context_.get<AccountController>().isAccountExpired();

  // Layer 1: the control panel, and the background picture below it.
  const int side = nearestPixels(su.w(20));
  const int top = nearestPixels(su.h(14));
  const int panelWidth = std::max(0, area.width() - 2 * side);
  // The width is fixed before the hint is read, so a height that depends on the width comes out
  // right.
  panel_->setFixedWidth(panelWidth);
  const int panelHeight = panel_->sizeHint().height();
  panel_->setGeometry(side, top, panelWidth, panelHeight);
  const QRect backgroundBox(0, top + panelHeight, area.width(),
                            std::max(0, area.height() - top - panelHeight));
  background_->setGeometry(backgroundBox);
  background_->lower();
  // Scaling is costly, so it runs when the label's size differs from its pixmap. A picture of 800
  // by 600 in a box of 300 by 300 is scaled to 400 by 300 and loses 50 columns on each side.
  if (!backgroundPixmap_.isNull() && !backgroundBox.isEmpty() &&
      background_->size() != background_->pixmap().deviceIndependentSize().toSize()) {
    // Cover the box: scale to fill it and crop what stands out, centred.
    const QPixmap scaled = backgroundPixmap_.scaled(
        backgroundBox.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    background_->setPixmap(scaled.copy((scaled.width() - backgroundBox.width()) / 2,
                                       (scaled.height() - backgroundBox.height()) / 2,
                                       backgroundBox.width(), backgroundBox.height()));
  }

  // Layer 3's version line at the bottom, whose top is where layer 2 must end.
  const int versionHeight = version_->sizeHint().height();
  const int versionTop = area.height() - nearestPixels(su.h(1)) - versionHeight;

  // Layer 2, inside 20 w left and right and 14 h top and bottom, and above the version line.
  const QRect layer =
      area.adjusted(side, top, -side, -top)
          .intersected(QRect(area.left(), area.top(), area.width(), versionTop - area.top()));
  // The room for the emergency button is taken from the end side, which is the left one in a
  // right-to-left layout.
  lowerSlot_->place(layer.adjusted(kit::isRtl(*this) ? emergencyClearance() : 0, 0,
                                   kit::isRtl(*this) ? 0 : -emergencyClearance(), 0),
                    Qt::AlignHCenter | Qt::AlignBottom);
  const QWidget* lower = lowerSlot_->current();

  const int buttonHeight = nearestPixels(su.h(expired ? 300 : 220));
  const int buttonBottom = layer.bottom() - nearestPixels(su.h(expired ? 60 : 110));
  // No wider than the layer: a long wrapped text (the expired plan's) wraps inside it.
  QSize natural = button_->sizeHint();
  if (natural.width() > layer.width()) {
    natural.setWidth(layer.width());
    if (button_->hasHeightForWidth())
      natural.setHeight(std::max(natural.height(), button_->heightForWidth(layer.width())));
  }
  QRect buttonArea(layer.left(), buttonBottom - buttonHeight + 1, layer.width(), buttonHeight);
  QRect button(buttonArea.center().x() - natural.width() / 2,
               buttonArea.center().y() - natural.height() / 2, natural.width(), natural.height());
  // The button stays between the control panel and the lower panel (or the layer's end).
  const int gap = std::max(4, nearestPixels(su.h(8)));
  const int bandTop = top + panelHeight + gap;
  // The slot has just been placed, so the height is the real one, and the slide offset of a
  // running transition does not affect it.
  const int bandBottom = lower ? layer.bottom() - lower->height() - gap : layer.bottom();
  // The empty strip at the button's lower end may overlap the lower panel, so it is left out of
  // the fit.
  const int blank = std::min(button_->blankBottom(), button.height());
  // Moves the button up when it would cover the lower panel, but not above the top of the band,
  // which wins. With a band from 200 to 400 and a button from 230 to 449, the bottom asks for -49
  // and the top allows -30. The button ends at 419 and 19 is returned as lacking.
  const int shift =
      std::max(bandTop - button.top(), std::min(0, bandBottom - (button.bottom() - blank)));
  button.translate(0, shift);
  buttonArea.translate(0, shift);
  button_->setGeometry(button);
  // The side margin is taken back so the icons sit at the page's left edge, and they follow the
  // button's shift.
  statusSlot_->place(
      QRect(layer.left() - side, buttonArea.top(), layer.width(), buttonArea.height()),
      Qt::AlignLeft | Qt::AlignVCenter);

  // Layer 3: the version line.
  version_->setGeometry(0, versionTop, area.width(), versionHeight);
  version_->raise();
  return std::max(0, button.bottom() - blank - bandBottom);
}

int HomeScreen::emergencyClearance() const {
  EmergencyConnectButton* button = scaffold_ ? scaffold_->emergencyButton() : nullptr;
  if (!button || !context_.get<EmergencyConnect>().visible()) return 0;
  // The frame floats the button 16 from its bottom and end edges, over the lower panel's end
  // (and the plan panel's picture there): the panel ends 8 before the button instead.
  auto& su = kit::units(context_);
  // The layer is already inset by 20, so that part is subtracted. At scale 1 a button 56 wide
  // needs 16 + 56 + 8 - 20 = 60.
  return std::max(
      0, 16 + button->sizeHint().width() + nearestPixels(su.w(8)) - nearestPixels(su.w(20)));
}

void HomeScreen::afterFrame() {
  // Cleared first, so a refresh set off by the work below can schedule another call.
  afterFramePending_ = false;
  auto& flags = context_.get<HomeScreenFlags>();
  switch (afterFrameStep(flags, context_.get<AccountController>().availableUpdate().has_value())) {
    case AfterFrameStep::startUpdateCheck: {
      // The callback captures these objects from the context and not the screen, so an answer may
      // arrive after the screen has been destroyed.
      AccountController* account = &context_.get<AccountController>();
      HomeScreenFlags* started = &flags;
      startDetached(
          account->checkAppUpdate([account, started](bool, std::optional<AppUpdateRp> update) {
            // Not answered: the next home frame asks again.
            if (!account->appUpdateChecked()) started->updateCheckStarted = false;
            // With an update found, the notifications wait for a later frame, after the update
            // screen has been closed.
            if (!update) account->handleInAppNotification();
          }));
      break;
    }
    case AfterFrameStep::showNotifications:
      context_.get<AccountController>().handleInAppNotification();
      break;
    case AfterFrameStep::none:
      break;
  }
}

}  // namespace app

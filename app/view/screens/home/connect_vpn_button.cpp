/*
 * Builds the connect area of the home screen and keeps it in step with the controllers. The
 * constructor creates both lower boxes once, and refresh() reads the connection, account and
 * settings state and then shows one box and hides the other. The circle gets its look from the
 * same pass, and refreshTime() rewrites the time text using the flag that refresh() stored. Taps
 * start detached work in the controllers and change nothing here directly, so a new state appears
 * only with the next refresh().
 */
#include "app/view/screens/home/connect_vpn_button.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/core/constant/enums.h"
#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/last_update_text.h"
#include "app/core/utils/number_text.h"
#include "app/data/models/renew_link.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/connected_info_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/translations.h"
#include "app/view/routes/route_names.h"
#include "app/view/screens/home/connect_circle.h"
#include "app/view/screens/home/home_logic.h"
#include "app/view/screens/home/home_refresh_icon.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/pixels.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/custom_elevated_button.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/toast_host.h"

namespace app {

namespace {

// The connected time in Persian digits, in the language's font, sized so that its digits stand
// as tall as the Latin digits of the other languages at `size`: that font draws them small.
double persianDigitsSize(const std::string& family, const std::string& latinFamily, double size) {
  // Both fonts are measured at the same size, so only the ratio of their digit heights counts. If
  // the Latin digits measure 70 and the Persian ones 50, the ratio is 1.4 and a size of 16 becomes
  // 22.4.
  const QFontMetricsF own(kit::font(family, 100, 500));
  const QFontMetricsF latin(kit::font(latinFamily, 100, 500));
  const double ownHeight = own.tightBoundingRect(QStringLiteral("۰۱۲۳۴۵۶۷۸۹")).height();
  const double latinHeight = latin.tightBoundingRect(QStringLiteral("0123456789")).height();
  // A font that reports no height would make the ratio zero, infinite or NaN, so the size is then
  // left as it is.
  if (!(ownHeight > 0) || !(latinHeight > 0)) return size;
  // The lower bound means the text is never made smaller than asked, and the upper one keeps an
  // odd font from blowing it up.
  return size * std::clamp(latinHeight / ownHeight, 1.0, 1.6);
}

// The 52 x 52 refresh tile of the expired state: a lilac gradient with a white glow; a tap
// refreshes the dashboard.
class RefreshTile : public QWidget {
 public:
  RefreshTile(std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("refreshTile"));
    // The widget is 80 x 80: the 52 of the tile plus 14 on each side, because a widget cannot
    // paint its glow outside its own bounds.
    setFixedSize(52 + 2 * kGlow, 52 + 2 * kGlow);
    setCursor(Qt::PointingHandCursor);
  }
  static constexpr int kGlow = 14;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(kGlow, kGlow, 52, 52);
    kit::paintShadow(p, tile.translated(0, 4), 16, 24, QColor(255, 255, 255, 140));
    // The gradient runs from the right edge to the left, so stop 0 is the right-hand colour.
    QLinearGradient g(tile.topRight(), tile.topLeft());
    g.setColorAt(0, QColor::fromRgba(0xFFF7D1FF));
    g.setColorAt(1, QColor::fromRgba(0xFFE2CAFF));
    QPainterPath path;
    path.addRoundedRect(tile, 16, 16);
    p.fillPath(path, g);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release outside the widget cancels the tap. The test uses the whole widget, so the glow
    // margin around the tile counts as part of it.
    if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

ConnectVpnButton::ConnectVpnButton(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("ConnectVpnButton"));
  auto& su = kit::units(context);
  const auto& fonts = kit::fonts(context).families();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

  lastUpdateRow_ = new QWidget(this);
  lastUpdateRow_->setObjectName(QStringLiteral("lastUpdateRow"));
  lastUpdateRow_->setFixedHeight(50);
  auto* row = new QHBoxLayout(lastUpdateRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  refreshPill_ = makeHomeRefreshIcon(context, lastUpdateRow_, RefreshIconKind::pill);
  AppTextArgs textArgs;
  textArgs.fontSize = 12;
  lastUpdateText_ = new AppText(context, textArgs, lastUpdateRow_);
  lastUpdateText_->setObjectName(QStringLiteral("lastUpdateText"));
  row->addStretch(1);
  row->addWidget(refreshPill_);
  row->addWidget(lastUpdateText_);
  row->addStretch(1);
  column->addWidget(lastUpdateRow_);
  column->addSpacing(10);

  circle_ = new ConnectCircle(this);
  // The circle only reports the click; what the tap means is left to the connection controller.
  QObject::connect(circle_, &QAbstractButton::clicked, this, [this] { onTap(); });
  column->addWidget(circle_, 0, Qt::AlignHCenter);
  // blankBottom() adds this same gap to the height of the connected texts, so the two must be
  // changed together.
  column->addSpacing(nearestPixels(su.h(20)));

  connectedBox_ = new QWidget(this);
  auto* connected = new QVBoxLayout(connectedBox_);
  connected->setContentsMargins(0, 0, 0, 0);
  connected->setSpacing(nearestPixels(su.h(5)));
  AppTextArgs statusArgs;
  statusArgs.fontFamily = fonts.appFont_nunito_extra;
  statusArgs.fontSize = su.sp(16);
  statusArgs.fontWeight = 500;
  statusArgs.textAlign = Qt::AlignCenter;
  statusText_ = new AppText(context, statusArgs, connectedBox_);
  statusText_->setObjectName(QStringLiteral("connectionStatusText"));
  AppTextArgs timeArgs = statusArgs;
  // The time text copies the title's style except for the family, which falls back to the text
  // widget's default.
  timeArgs.fontFamily.reset();
  // Persian digits are drawn in the app font, so their size is matched against the font of the
  // title above. The size is chosen once, at construction.
  if (context.get<SharedStore>().getLanguage() == "fa")
    timeArgs.fontSize = persianDigitsSize(kit::fonts(context).appFont(), fonts.appFont_nunito_extra,
                                          *statusArgs.fontSize);
  timeText_ = new AppText(context, timeArgs, connectedBox_);
  timeText_->setObjectName(QStringLiteral("connectedTimeText"));
  connected->addWidget(statusText_);
  connected->addWidget(timeText_);
  // Hidden while empty, keeping their room: toasts keep clear of them only while they show.
  for (QWidget* text : {static_cast<QWidget*>(statusText_), static_cast<QWidget*>(timeText_)}) {
    QSizePolicy policy = text->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    text->setSizePolicy(policy);
  }
  column->addWidget(connectedBox_);

  expiredBox_ = new QWidget(this);
  expiredBox_->setObjectName(QStringLiteral("expiredBox"));
  auto* expired = new QVBoxLayout(expiredBox_);
  expired->setContentsMargins(0, nearestPixels(su.h(15)), 0, 0);
  expired->setSpacing(nearestPixels(su.h(15)));
  AppTextArgs descriptionArgs;
  descriptionArgs.text =
      QString::fromStdString(context.get<Translations>().tr("homePlanExpiredDescription"));
  descriptionArgs.fontFamily = fonts.appFont_nunito_bold;
  descriptionArgs.fontSize = 17.25;
  descriptionArgs.fontWeight = 500;
  descriptionArgs.textAlign = Qt::AlignCenter;
  auto* description = new AppText(context, descriptionArgs, expiredBox_);
  description->setObjectName(QStringLiteral("expiredDescription"));
  description->setWordWrap(true);
  expired->addWidget(description);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(10 - RefreshTile::kGlow);
  auto* renewButton = new CustomElevatedButton(
      context, context.get<Translations>().upper(context.get<Translations>().qtr("renew")),
      [this] { renew(); }, expiredBox_);
  renewButton->setObjectName(QStringLiteral("renewButton"));
  refreshTile_ = new RefreshTile(
      [this] {
        // Asks for a forced fetch that includes the servers, may reconnect, reports by toast
        // except on success and stays on this screen. The spinning icon is not started here;
        // refresh() turns it on once the controller's status reads LOADING.
        FetchDataArgs args;
        args.forceFetch = true;
        args.refreshServers = true;
        args.reconnectIfPossible = true;
        args.showToast = true;
        args.showToastSuccess = false;
        args.navigate = false;
        startDetached(context_.get<AccountController>().fetchData(args));
      },
      expiredBox_);
  tileIcon_ = makeHomeRefreshIcon(context, refreshTile_, RefreshIconKind::tile);
  // The tile has no layout, so its icon is centred by hand. Both sizes must be final here: an icon
  // 24 wide in the 80 wide tile stands at 28.
  tileIcon_->move((refreshTile_->width() - tileIcon_->width()) / 2,
                  (refreshTile_->height() - tileIcon_->height()) / 2);
  actions->addStretch(1);
  actions->addWidget(renewButton);
  actions->addWidget(refreshTile_);
  actions->addStretch(1);
  expired->addLayout(actions);
  column->addWidget(expiredBox_);

  // Toasts keep clear of what a reader needs to see here, not of the whole box: its blank room
  // reaches into the panel below.
  for (QWidget* view :
       std::initializer_list<QWidget*>{refreshPill_, lastUpdateText_, circle_, statusText_,
                                       timeText_, description, renewButton, refreshTile_})
    keepClearOfToasts(*view);

  // Runs last because it touches nearly every widget created above, and it gives them their first
  // content and visibility.
  refresh();
}

// Can be called at any time and as often as needed, since it derives everything from the current
// state and keeps only showsConnectedTexts_ for later calls.
void ConnectVpnButton::refresh() {
  auto& su = kit::units(context_);
  auto& values = context_.get<ProcessValues>();
  const bool force = values.isConnectedToForceVpn();
  const bool expired = context_.get<AccountController>().isAccountExpired();
  const auto look =
      connectButtonLook(context_.get<ConnectionController>().vpnStatus(), expired, force);
  // Without an icon the circle paints no picture, so this default then has no visible effect.
  double iconPixels = 40;
  if (look.icon)
    iconPixels =
        look.icon->fit == VpnIcon::Fit::height ? su.h(look.icon->size) : su.w(look.icon->size);
  circle_->setLook(look, su.w(160), su.w(3), iconPixels);

  const auto lastUpdate = generateLastUpdateServersText(context_);
  // With no text to show the whole row goes, including the refresh pill, and the label keeps its
  // old text unseen.
  lastUpdateRow_->setVisible(lastUpdate.has_value());
  if (lastUpdate) lastUpdateText_->setAppText(QString::fromStdString(*lastUpdate));
  const bool spinning =
      context_.get<AccountController>().refreshToastStatus() == ReqStatus::LOADING;
  // Both icons follow the one status, although the tile's icon can be seen only while the expired
  // box is shown.
  setHomeRefreshIconRotating(refreshPill_, spinning);
  setHomeRefreshIconRotating(tileIcon_, spinning);

  // Exactly one of the two boxes is shown: the connected texts for a running plan, the renewal
  // offer for an expired one.
  connectedBox_->setVisible(!expired);
  expiredBox_->setVisible(expired);
  const std::string language = context_.get<SharedStore>().getLanguage();
  statusText_->setAppText(
      look.showConnectedTexts
          ? context_.get<Translations>().upper(context_.get<Translations>().qtr("homeVpnConnected"))
          : QString());
  // Must be stored before refreshTime() below, which decides from it whether to write the time or
  // clear it.
  showsConnectedTexts_ = look.showConnectedTexts;
  statusText_->setVisible(showsConnectedTexts_);
  timeText_->setVisible(showsConnectedTexts_);
  refreshTime();
}

// Touches a single label and no visibility, which keeps the frequent tick cheap. While the
// connected texts are off it writes an empty string, so a stale time cannot reappear.
void ConnectVpnButton::refreshTime() {
  const std::string language = context_.get<SharedStore>().getLanguage();
  timeText_->setAppText(
      showsConnectedTexts_ ? QString::fromStdString(localNumber(
                                 context_.get<ConnectedInfoController>().connectedTime(), language))
                           : QString());
}

int ConnectVpnButton::blankBottom() const {
  // There is no blank room while the texts show, nor while the expired box has taken their place.
  // isHidden() asks whether the box itself was hidden, so the answer also holds before the window
  // is on screen, when isVisible() would still be false.
  if (showsConnectedTexts_ || connectedBox_->isHidden()) return 0;
  // The hidden texts keep their room, so the box's size hint still counts them. A hint of 50 with
  // a gap of 20 gives 70.
  return connectedBox_->sizeHint().height() + nearestPixels(kit::units(context_).h(20));
}

void ConnectVpnButton::onTap() {
  startDetached(context_.get<ConnectionController>().pressConnectButton());
}

void ConnectVpnButton::renew() {
  const auto& rp = context_.get<AccountController>().loginRp();
  // Null when there is no login response or when it carries no data. The pointer reaches into the
  // response, so it is used only within this call.
  const Data* data = rp && rp->data ? &*rp->data : nullptr;
  if (renewalChoice(data) == RenewAction::openPlans) {
    context_.get<Navigator>().toNamed(routes::kPlan);
    return;
  }
  // Any choice other than the plans page ends here, and the link helper is also called when there
  // is no response, with null in its place.
  openRenewLink(rp ? &*rp : nullptr, context_.get<UtilServices>());
}

}  // namespace app

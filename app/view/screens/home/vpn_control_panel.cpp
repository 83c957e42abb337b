/*
 * Fills the control panel at the top of home from the account, the server selection, the stored
 * settings and the DNS presets. The panel creates its three rows once, and refresh() rewrites them
 * in place; the code here connects to no change signal, so refresh() has to be called again when
 * that data changes. Each row keeps its title label, while setContent() swaps the picture on every
 * call and the subtitle view when its text differs. Taps go the other way: they ask for a protocol
 * change or open a page through Navigator.
 */
#include "app/view/screens/home/vpn_control_panel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/shared_store_models.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "app/logic/tunnel_bridge/dns_presets.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/diagnostics/painted_texts.h"
#include "app/view/l10n/translations.h"
#include "app/view/routes/route_names.h"
#include "app/view/screens/home/home_logic.h"
#include "app/view/screens/home/panel_pictures.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/pixels.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_arrow.h"
#include "app/view/widgets/glyph_picture.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/linear_gradient_text.h"

namespace app {

namespace {

// A drawn picture (the flash of balancer mode, the tinted shield of the mode tile), filling the
// picture box.
QWidget* drawnPicture(double size, Argb color, const char* asset, QWidget* parent) {
  // Rounded up to whole pixels, so 27.3 gives 28. In a row the size of the leading box has the
  // last word, because setContent() fixes the picture to it.
  const int side = static_cast<int>(std::ceil(size));
  auto* view = new GlyphPicture(QString::fromLatin1(asset), QSize(side, side), parent);
  view->setTint(QColor::fromRgba(color));
  return view;
}

}  // namespace

// Builds the fixed parts of the row. The picture and the subtitle are missing until the first
// setContent(), so subtitleView() is null before that call.
PanelListTile::PanelListTile(Context& context, QString name, bool modeTile, bool divider,
                             std::function<void()> onTap, QWidget* parent)
    : CardSurface(context, false, parent), context_(context), divider_(divider) {
  setOnTap(std::move(onTap));
  setObjectName(name);
  setCursor(Qt::PointingHandCursor);
  auto& su = kit::units(context);
  const auto schema = kit::colors(context);
  auto* row = new QHBoxLayout(this);
  // A row with a divider gets one more pixel at the bottom, which keeps its content off the line
  // that paintEvent() draws there: a margin of 15 becomes 15 above and 16 below.
  row->setContentsMargins(nearestPixels(su.w(20)), nearestPixels(su.h(15)), nearestPixels(su.w(20)),
                          nearestPixels(su.h(15)) + (divider ? 1 : 0));
  row->setSpacing(0);
  leadingBox_ = new QWidget(this);
  leadingBox_->setFixedSize(nearestPixels(su.r(28)), nearestPixels(su.r(28)));
  new QHBoxLayout(leadingBox_);
  leadingBox_->layout()->setContentsMargins(0, 0, 0, 0);
  row->addWidget(leadingBox_);
  row->addSpacing(nearestPixels(su.w(20)));
  textColumn_ = new QVBoxLayout;
  textColumn_->setSpacing(0);
  title_ = new LinearGradientText(
      QString(), kit::font(kit::fonts(context).families().appFont_nunito_extra, su.sp(11), 900),
      modeTile ? schema.lilacGradient : schema.blueGradient, this);
  title_->setObjectName(name + QStringLiteral("Title"));
  textColumn_->addWidget(title_);
  row->addLayout(textColumn_, 1);
  row->addWidget(new AppArrow(context, this));
}

// Takes ownership of `leading` by giving it a parent. It must be a non-null, newly made widget:
// the previous picture is deleted first, so handing the same pointer back would use a deleted
// object.
void PanelListTile::setContent(QWidget* leading, const QString& title, const QString& subtitle,
                               const QString& subtitleName, bool upperCaseImages) {
  delete leading_;
  leading_ = leading;
  leading_->setParent(leadingBox_);
  leading_->setFixedSize(leadingBox_->size());
  leadingBox_->layout()->addWidget(leading_);
  title_->setText(title);
  // An unchanged subtitle keeps its view, so `subtitleName` and `upperCaseImages` count only when
  // the view is built. The null check lets the first call through even with an empty subtitle,
  // which equals the initial subtitle_; callers can therefore rely on a view after any call.
  if (subtitleView_ && subtitle == subtitle_) return;
  subtitle_ = subtitle;
  delete subtitleView_;
  auto& su = kit::units(context_);
  subtitleView_ = makePanelEmojiText(
      context_, subtitle, kit::font(kit::fonts(context_).families().appFont, su.sp(13), 900),
      upperCaseImages, this);
  subtitleView_->setObjectName(subtitleName);
  subtitleView_->setProperty("text", subtitle);
  // Mouse events fall through the text to the row, which is the tap target.
  subtitleView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  textColumn_->addWidget(subtitleView_);
}

void PanelListTile::paintEvent(QPaintEvent* event) {
  CardSurface::paintEvent(event);
  if (!divider_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double inset = kit::units(context_).w(10);
  // With an inset of 10 and a row 300 wide the line runs from 10 to 290, in the last pixel row.
  p.fillRect(QRectF(inset, height() - 1, width() - 2 * inset, 1),
             kit::color(kit::colors(context_).dividerColor));
}

VpnControlPanel::VpnControlPanel(Context& context, QWidget* parent)
    : CardSurface(context, true, parent), context_(context) {
  setObjectName(QStringLiteral("VpnControlPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  protocol_ = new PanelListTile(
      context, QStringLiteral("protocolTile"), false, true, [this] { onProtocolTap(); }, this);
  connection_ = new PanelListTile(
      context, QStringLiteral("connectionTile"), false, true, [this] { onConnectionTap(); }, this);
  // The mode row is the last one, so it has no divider; its flag also selects the lilac title
  // gradient.
  mode_ = new PanelListTile(
      context, QStringLiteral("modeTile"), true, false, [this] { onModeTap(); }, this);
  column->addWidget(protocol_);
  column->addWidget(connection_);
  column->addWidget(mode_);
  refresh();
}

// Before the dashboard has loaded it hides all the rows and returns without reading the selection
// or the store.
void VpnControlPanel::refresh() {
  const bool loaded = context_.get<AccountController>().isDashboardLoaded();
  protocol_->setVisible(loaded);
  connection_->setVisible(loaded);
  if (!loaded) {
    mode_->setVisible(false);
    setMinimumHeight(0);
    return;
  }
  const auto& tr = context_.get<Translations>();
  auto& su = kit::units(context_);
  const auto& store = context_.get<SharedStore>();
  const auto& protocol = context_.get<ServerSelectionController>().selectedProtocol();
  const auto& server = context_.get<ServerSelectionController>().selectedVpnService();
  const double box = su.r(28);

  // Without a selected protocol the picture gets no path and the subtitle is empty.
  protocol_->setContent(
      makePanelPicture(context_, protocol ? protocol->iconPath : std::nullopt, nullptr),
      QString::fromStdString(tr.tr("homeProtocol")),
      QString::fromStdString(protocol && protocol->name ? *protocol->name : "").toUpper(),
      QStringLiteral("selectedProtocolName"), false);

  // The store keeps these flags as text, and only "1" counts as on.
  const bool balancer = store.getIsCurrentConfigBalancerFastest() == "1";
  ConnectionTextInput in;
  in.balancerFastest = balancer;
  in.fastest = store.getIsCurrentConfigFastest() == "1";
  // The provider is looked up in balancer mode only; when none is found, providerIconCode keeps
  // its default.
  if (balancer) {
    in.fastestTitle = tr.tr("fastestConnection");
    if (auto provider = getInternetProviderType(context_)) in.providerIconCode = provider->iconCode;
  }
  in.serverName = server && server->name ? *server->name : "";
  in.language = store.getLanguage();
  QWidget* leading =
      balancer ? drawnPicture(box, 0xFFFFC736, "assets/images/ic_flash.png", nullptr)
               : makePanelPicture(context_, server ? server->iconPath : std::nullopt, nullptr);
  connection_->setContent(leading, QString::fromStdString(tr.tr("homeConnection")),
                          QString::fromStdString(connectionText(in)),
                          QStringLiteral("selectedServerName"), balancer);
  // Has to follow setContent(), which may have replaced the subtitle view. The balancer's text is
  // not a server name and is left unmarked.
  if (!balancer) markAsName(*connection_->subtitleView());

  const auto& rp = context_.get<AccountController>().loginRp();
  // Stays empty unless the login reply, its data and its user are all present, so modeTileShown()
  // can tell an unknown setting from one that is off.
  std::optional<bool> child;
  if (rp && rp->data && rp->data->user) child = rp->data->user->isChildProtectionEnabled;
  const bool showMode = modeTileShown(server ? server->protocolType : std::nullopt, child,
                                      server ? server->isReadyToApply : std::nullopt);
  mode_->setVisible(showMode);
  if (showMode) {
    const auto presets = getDns(context_);
    // toInt() gives 0 for text that is not a number, which selects the first preset. An index
    // outside the list gives an empty title: with 4 presets "3" takes the last one and "4" takes
    // none.
    const int index = QString::fromStdString(context_.get<ProcessValues>().selectedDns()).toInt();
    const std::string title =
        index >= 0 && index < static_cast<int>(presets.size()) ? presets[index].title : "";
    mode_->setContent(drawnPicture(box, kit::colors(context_).shieldIconColor,
                                   "assets/images/ic_shield.svg", nullptr),
                      QString::fromStdString(tr.tr("homeMode")),
                      QString::fromStdString(modeTileSubtitle(title)),
                      QStringLiteral("selectedDnsName"), false);
  }
}

void VpnControlPanel::onProtocolTap() {
  context_.get<ServerSelectionController>().requestProtocolChange();
}

// The fetch runs detached, so the node page opens without waiting for it to finish. The request
// itself is made with `navigate` off, as the navigation happens here.
void VpnControlPanel::onConnectionTap() {
  FetchDataArgs args;
  args.navigate = false;
  args.showLoading = false;
  args.refreshServers = true;
  startDetached(context_.get<AccountController>().fetchData(args));
  context_.get<Navigator>().toNamed(routes::kNodeSelection);
}

void VpnControlPanel::onModeTap() { context_.get<Navigator>().toNamed(routes::kDns); }

}  // namespace app

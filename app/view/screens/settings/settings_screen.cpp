/*
 * Builds the settings list once and afterwards only rewrites the texts, the tick and the DNS row's
 * visibility. The constructor creates the rows without texts, places them in a scroll area inside
 * the app frame, connects refresh() to the settings controller's change signal and calls it for
 * the first fill. Taps lead to the navigator, the account controller or a bottom sheet. The domain
 * rules need a return path of their own: openDomainRules() raises a flag, and the next showEvent()
 * lowers it and has the controller notify its listeners.
 */
#include "app/view/screens/settings/settings_screen.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "app/logic/settings/settings_controller.h"
#include "app/logic/tunnel_bridge/dns_presets.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/app_root.h"
#include "app/view/l10n/translations.h"
#include "app/view/routes/route_names.h"
#include "app/view/screens/settings/change_interface_adapter_bottom_sheet.h"
#include "app/view/screens/settings/change_language_bottom_sheet.h"
#include "app/view/screens/settings/custom_list_tile.h"
#include "app/view/screens/settings/settings_rules.h"
#include "app/view/widgets/app_scaffold.h"

namespace app {

SettingsScreen::SettingsScreen(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName("SettingsScreen");
  auto* list = new QWidget;
  list->setObjectName("settingsList");
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  devices_ = new CustomListTile(
      context, [this] { openDevices(); }, list);
  devices_->setObjectName("settingsDevicesRow");
  shareVpn_ = new CustomListTile(
      context, [&context] { context.get<Navigator>().toNamed(routes::kShareVpn); }, list);
  shareVpn_->setObjectName("settingsShareVpnRow");
  language_ = new CustomListTile(
      context, [this] { showChangeLanguageBottomSheet(context_, *this); }, list);
  language_->setObjectName("settingsLanguageRow");
  // No checkbox value is given, so this row keeps the arrow. Its sheet opens on the press, not on
  // the release as with the rows above, and the pointer position is not used.
  adapter_ = new CustomListTilePopupMenu(
      context, std::nullopt, {},
      [this](QPoint) { showInterfaceAdapterBottomSheet(context_, *this); }, list);
  adapter_->setObjectName("settingsAdapterRow");
  // The checkbox only shows the switch; both the press and a click on it open the rule sets.
  domainRules_ = new CustomListTilePopupMenu(
      context, context.get<SharedStore>().isDirectDomain(), [this](bool) { openDomainRules(); },
      [this](QPoint) { openDomainRules(); }, list);
  domainRules_->setObjectName("settingsDomainRulesRow");
  dns_ = new CustomListTile(
      context, [&context] { context.get<Navigator>().toNamed(routes::kDns); }, list);
  dns_->setObjectName("settingsDnsRow");
  for (QWidget* row : {static_cast<QWidget*>(devices_), static_cast<QWidget*>(shareVpn_),
                       static_cast<QWidget*>(language_), static_cast<QWidget*>(adapter_),
                       static_cast<QWidget*>(domainRules_), static_cast<QWidget*>(dns_)})
    column->addWidget(row);
  // The stretch takes the spare height, so the rows stay together at the top, also when the DNS
  // row is hidden.
  column->addStretch(1);

  auto* scroll = new QScrollArea;
  scroll->setObjectName("settingsScroll");
  // The list follows the viewport's width, so long subtitles wrap; there is no horizontal scroll
  // bar to reach text beyond the edge.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The selector depends on the object name given to the list above; renaming one without the
  // other would bring the list's own background back.
  scroll->setStyleSheet("QScrollArea, #settingsList { background: transparent; }");
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(list);

  AppScaffoldArgs args;
  args.title = context.get<Translations>().qtr("settingsTitle");
  args.hasBackButton = true;
  args.body = scroll;
  args.scrollsClearOfEmergencyButton = true;
  frame_ = new AppScaffold(context, std::move(args), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame_);

  // Passing `this` as the receiver ends the connection when the screen is destroyed, so the
  // callback cannot run on a dead screen.
  connect(&context.get<SettingsController>(), &SettingsController::changed, this,
          [this] { refresh(); });
  // The rows are blank until this call. It has to come after the frame and all six rows exist,
  // because refresh() uses their pointers.
  refresh();
}

// Can be called any number of times, since it creates nothing and reads each value anew.
void SettingsScreen::refresh() {
  const auto& tr = context_.get<Translations>();
  auto& store = context_.get<SharedStore>();
  // A language change announces too: every text is read again.
  if (frame_->titleLabel()) frame_->titleLabel()->setText(tr.qtr("settingsTitle"));
  devices_->setTexts(tr.qtr("settingsManageDevices"), tr.qtr("settingsManageDevicesDescription"));
  shareVpn_->setTexts(tr.qtr("shareVpnSwitchTxt"), tr.qtr("shareVpnDescriptionNormal1"));
  language_->setTexts(tr.qtr("settingsAppLanguage"), tr.qtr("settingsLanguageName"));
  adapter_->setTexts(
      tr.qtr("adapterInterfaceTitle"),
      tr.qtr(store.getInterfaceAdapter() == InterfaceAdapterMode::TUNNEL ? "tunnel" : "proxy"));
  domainRules_->setTexts(tr.qtr("domainRuleSet"), tr.qtr("domainRuleSetDes"));
  // The tick is taken from the store, because a click on the box opens the rule sets and does not
  // change the setting here.
  domainRules_->setChecked(store.isDirectDomain());

  // An empty login response becomes a null pointer, which isDnsRowShown() takes as no child
  // protection.
  const LoginRp* dashboard = context_.get<AccountController>().loginRp()
                                 ? &*context_.get<AccountController>().loginRp()
                                 : nullptr;
  const bool showDns =
      isDnsRowShown(dashboard, context_.get<StartValues>().isWindowsOlderThan10,
                    context_.get<ServerSelectionController>().selectedVpnService());
  // The rule is evaluated on each refresh, so the row can come and go while the screen exists. A
  // hidden row keeps its old texts, and they are rewritten in the same call that shows it again.
  dns_->setVisible(showDns);
  if (showDns) {
    dns_->setTexts(tr.qtr("changeDns"),
                   QString::fromStdString(selectedDnsTitle(
                       getDns(context_), context_.get<ProcessValues>().selectedDns())));
  }
}

void SettingsScreen::openDevices() { context_.get<AccountController>().openDevices(); }

void SettingsScreen::openDomainRules() {
  // Raised before navigating, so that a show event is recognised as the return however soon it
  // comes.
  awaitingDomainRules_ = true;
  context_.get<Navigator>().toNamed(routes::kDomainRuleSet);
}

void SettingsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown again: the domain-rule screen above has been closed.
  if (!awaitingDomainRules_) return;
  // Lowered before notifying, so one return causes one notification even if a listener leads to
  // another show event. The first show of the screen finds the flag false and notifies nobody.
  awaitingDomainRules_ = false;
  context_.get<SettingsController>().notifyListeners();
}

}  // namespace app

/*
 * Builds the hotspot page and the dialog that edits its name and password. The page keeps no copy
 * of the state: refresh() reads the settings controller and fills the widgets, and runs after a
 * click on the switch, on the controller's changed signal and once at construction. A poll object
 * asks the controller to load the hotspot's status in the background. The dialog works the other
 * way, holding its edits in its own inputs until submit() has checked them and passes them to the
 * controller.
 */
#include "app/view/screens/share_vpn/share_vpn_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/logic/controllers/app_lifecycle.h"
#include "app/logic/settings/settings_controller.h"
#include "app/logic/tunnel_bridge/conf.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/share_vpn/hotspot_input.h"
#include "app/view/screens/share_vpn/share_vpn_polling.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/dialog_buttons.h"
#include "app/view/widgets/glyph_button.h"
#include "app/view/widgets/inverse_elevated_button.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/modal_route.h"
#include "app/view/widgets/overlay_host.h"
#include "app/view/widgets/rounded_panel.h"
#include "app/view/widgets/toggle_switch.h"

namespace app {

namespace {

constexpr Argb kWhite = 0xFFFFFFFF;
// The leading byte is the alpha: 0x99 is 153 of 255, so this is white at 60 % opacity.
constexpr Argb kSecondaryText = 0x99FFFFFF;
constexpr Argb kStatusYellow = 0xFFFFEB3B;

// The height is in plain pixels, not scaled by the screen units as the margins are. A gap made as
// a widget belongs to its parent, so it is hidden along with it.
QWidget* space(int height) {
  auto* box = new QWidget;
  box->setFixedHeight(height);
  return box;
}

}  // namespace

ShareVpnScreen::ShareVpnScreen(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName("ShareVpnScreen");
  const auto& tr = context_.get<Translations>();
  auto& u = kit::units(context_);
  const auto theme = kit::textTheme(context_);
  auto& settings = context_.get<SettingsController>();

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(static_cast<int>(u.w(5)), static_cast<int>(u.h(10)),
                             static_cast<int>(u.w(5)), static_cast<int>(u.h(10)));
  column->setSpacing(0);

  auto* switchRow = new QHBoxLayout;
  switchRow->setSpacing(10);
  switch_ = new ToggleSwitch(kit::colors(context_).foregroundColor);
  switch_->setObjectName("shareVpnSwitch");
  // Listens to clicked, not toggled: setChecked() in refresh() emits toggled but never clicked, so
  // showing the stored state cannot switch sharing again. The refresh() after the toggle puts the
  // switch back on the controller's value, whatever the click did to the button itself.
  connect(switch_, &QAbstractButton::clicked, this, [this] {
    context_.get<SettingsController>().toggleShareVpn();
    refresh();
  });
  switchRow->addWidget(switch_);
  switchRow->addWidget(
      new AppText(context_,
                  {.text = tr.qtr("shareVpnSwitchTxt"), .style = theme.bold15, .color = kWhite}),
      1);
  column->addLayout(switchRow);

  column->addWidget(space(40));
  auto* description = new AppText(context_, {.text = tr.qtr("shareVpnDescriptionNormal2"),
                                             .style = theme.regular14,
                                             .color = kWhite,
                                             .textAlign = Qt::AlignJustify});
  description->setWordWrap(true);
  column->addWidget(description);
  column->addWidget(space(40));

  statusLine_ = new AppText(context_, {.style = theme.regular14});
  statusLine_->setObjectName("shareVpnStatus");
  statusLine_->setWordWrap(true);
  column->addWidget(statusLine_);

  // The name and password rows share one container, so that refresh() can show or hide both with
  // one call.
  credentials_ = new QWidget;
  auto* credentialColumn = new QVBoxLayout(credentials_);
  credentialColumn->setContentsMargins(0, 0, 0, 0);
  credentialColumn->setSpacing(0);
  // This gap sits inside the container, so no empty space stays behind when the rows are hidden.
  credentialColumn->addWidget(space(24));
  // credentialRow() stores the new value label in ssid_, and below in password_. Both must be set
  // before the first refresh(), which writes to them without a null check.
  credentialColumn->addWidget(credentialRow("hotspotWifiNameTxt", "hotspotSsid", ssid_));
  credentialColumn->addWidget(space(12));
  credentialColumn->addWidget(
      credentialRow("hotspotWifiPasswordTxt", "hotspotPassword", password_));
  column->addWidget(credentials_);

  column->addWidget(space(40));
  auto* edit = new InverseElevatedButton(
      context_,
      {.text = tr.qtr("hotspotEditBtnTxt"), .onPressed = [this] { showEditHotspotDialog(); }});
  edit->setObjectName("hotspotEditButton");
  column->addWidget(edit);
  column->addWidget(space(15));

  auto* card = new AppCard(context_, {.child = content, .padding = QMargins(15, 15, 15, 15)});
  auto* body = new QScrollArea;
  body->setWidgetResizable(true);
  body->setFrameShape(QFrame::NoFrame);
  body->setStyleSheet("background: transparent;");
  auto* holder = new QWidget;
  auto* holderColumn = new QVBoxLayout(holder);
  holderColumn->setContentsMargins(0, 0, 0, 0);
  holderColumn->addWidget(card);
  // The stretch takes the spare height, so on a tall window the card stays at the top at its own
  // height instead of growing with the scroll area.
  holderColumn->addStretch(1);
  body->setWidget(holder);

  auto* scaffold = new AppScaffold(
      context_, {.title = tr.qtr("shareVpnSwitchTxt"), .body = body, .hasBackButton = true}, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scaffold);

  // With this as the receiver, Qt drops the connection when the screen is destroyed, so a later
  // change cannot call refresh() on a dead screen.
  connect(&settings, &SettingsController::changed, this, [this] { refresh(); });
  refresh();

  // The query keeps a reference to the settings controller, not to the screen, so the controller
  // must outlive the polling. The polling object follows the lifecycle itself; the screen just
  // starts it here and stops it in the destructor.
  polling_ =
      std::make_unique<ShareVpnPolling>(context_.get<Scheduler>(), context_.get<AppLifecycle>(),
                                        [&settings] { return settings.loadShareVpnIp(); });
  polling_->start();
}

// Defined here and not in the header, because the unique_ptr needs the complete ShareVpnPolling
// type to delete it, and the header only declares that type.
ShareVpnScreen::~ShareVpnScreen() { polling_->stop(); }

// Builds a row of caption, value and copy button. The value label starts without text and is
// handed back through the reference, for refresh() to fill.
QWidget* ShareVpnScreen::credentialRow(const char* labelKey, const char* objectName,
                                       AppText*& value) {
  auto& u = kit::units(context_);
  const auto theme = kit::textTheme(context_);
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new AppText(context_, {.text = context_.get<Translations>().qtr(labelKey),
                                       .style = theme.regular14,
                                       .color = kSecondaryText});
  label->setFixedWidth(static_cast<int>(u.w(110)));
  layout->addWidget(label);
  value = new AppText(context_, {.style = theme.regular14, .color = kWhite});
  value->setObjectName(objectName);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(value, 1);
  auto* copy = new GlyphButton(Glyph::copy, kWhite, static_cast<int>(u.sp(18)), 0);
  copy->setObjectName(QString(objectName) + "Copy");
  // The click handler keeps the label pointer and reads its text at the moment of the click, so it
  // copies what refresh() wrote last, not the text at construction.
  AppText* source = value;
  connect(copy, &QAbstractButton::clicked, this, [this, source] {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(source->text());
    // The toast is optional: find() may give null, and then the copy goes without a message.
    if (auto* feedback = context_.find<Feedback>())
      feedback->showSuccess(context_.get<Translations>().tr("copied"));
  });
  layout->addWidget(copy);
  return row;
}

// Safe to call repeatedly, since it sets every value it manages on each run. Both branches set
// alignment and colour as well as text, otherwise the look of one status would stick to the other.
void ShareVpnScreen::refresh() {
  const auto& tr = context_.get<Translations>();
  const auto& settings = context_.get<SettingsController>();
  const bool on = settings.isShareVpnEnabled();
  switch_->setChecked(on);
  statusLine_->setVisible(on);
  if (settings.shareVpnStatusText) {
    statusLine_->setAppText(QString::fromStdString(*settings.shareVpnStatusText));
    statusLine_->setAlignment(Qt::AlignCenter);
    // HexArgb keeps the alpha in the colour name, as in #99ffffff for the secondary text. The
    // default name format would drop it and give opaque white.
    statusLine_->setStyleSheet(
        QString("color: %1;").arg(kit::color(kStatusYellow).name(QColor::HexArgb)));
  } else {
    statusLine_->setAppText(tr.qtr("NoConnectionFoundPleaseConnect"));
    statusLine_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    statusLine_->setStyleSheet(
        QString("color: %1;").arg(kit::color(kSecondaryText).name(QColor::HexArgb)));
  }
  // Needs both the switch on and a known name. With sharing on but an empty name, the rows stay
  // hidden and just the status line shows.
  credentials_->setVisible(on && !settings.hotspotSsid.empty());
  ssid_->setAppText(QString::fromStdString(settings.hotspotSsid));
  password_->setAppText(QString::fromStdString(settings.hotspotPassword));
}

// Checks for the overlay host before creating anything, so the null case leaves no orphan panel
// behind.
ModalRoute* ShareVpnScreen::showEditHotspotDialog() {
  auto* host = OverlayHost::of(*this);
  if (!host) return nullptr;
  // The panel needs its close action before push() has made the route. The action therefore shares
  // a box that is filled afterwards. The QPointer in it turns null when the route is deleted, so a
  // late close does nothing.
  auto route = std::make_shared<QPointer<ModalRoute>>();
  auto* panel = new HotspotEditPanel(context_, [route] {
    if (*route) (*route)->dismiss();
  });
  *route = host->push({.panel = panel});
  // Typing starts in the name; Return there or in the password submits.
  if (auto* name = panel->findChild<QLineEdit*>(QStringLiteral("hotspotNameInput")))
    name->setFocus(Qt::PopupFocusReason);
  return *route;
}

HotspotEditPanel::HotspotEditPanel(Context& context, std::function<void()> close, QWidget* parent)
    : QWidget(parent), context_(context), close_(std::move(close)) {
  setObjectName("hotspotEditDialog");
  const auto& tr = context_.get<Translations>();
  const auto& settings = context_.get<SettingsController>();
  auto& u = kit::units(context_);
  const auto theme = kit::textTheme(context_);

  auto* surface =
      new RoundedPanel(kit::colors(context_).sheetColor, u.r(15), u.r(15), u.r(15), u.r(15), this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(surface);
  auto* column = new QVBoxLayout(surface);
  const int inset = static_cast<int>(u.r(20));
  column->setContentsMargins(inset, inset, inset, inset);
  column->setSpacing(static_cast<int>(u.h(12)));
  column->addWidget(new AppText(context_, {.text = tr.qtr("hotspotEditBtnTxt"),
                                           .style = theme.bold16,
                                           .color = kit::colors(context_).sheetTextColor}));

  // Adds a caption and an input to the column. It captures locals by reference, so it may be used
  // only while the constructor runs.
  auto field = [&](const char* labelKey, const char* objectName, const std::string& value,
                   int maxLength) {
    column->addWidget(new AppText(context_, {.text = tr.qtr(labelKey),
                                             .style = theme.regular14,
                                             .color = kit::colors(context_).sheetTextColor}));
    auto* input = new QLineEdit(QString::fromStdString(value));
    input->setObjectName(objectName);
    // Name and password read left to right even when the interface language runs right to left.
    input->setLayoutDirection(Qt::LeftToRight);
    input->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Counts UTF-16 units and also cuts a longer initial value. submit() passes UTF-8 to the
    // check, where "é" is one unit here but two bytes there, so this limit does not bound the byte
    // length.
    input->setMaxLength(maxLength);
    input->setMinimumHeight(static_cast<int>(u.h(40)));
    input->setFont(kit::font(kit::fonts(context_).appFont(), u.sp(14)));
    input->setStyleSheet(
        "QLineEdit { color: black; background: white; border: 1px solid #BDBDBD;"
        " border-radius: 8px; padding: 0 8px; }");
    column->addWidget(input);
    return input;
  };
  name_ =
      field("hotspotWifiNameTxt", "hotspotNameInput", settings.hotspotSsid, kHotspotNameMaxChars);
  password_ = field("hotspotWifiPasswordTxt", "hotspotPasswordInput", settings.hotspotPassword,
                    kHotspotPasswordMaxChars);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // Cancel closes without writing to the controller, so the edits are dropped with the panel.
  auto* cancel = makeDialogNegativeButton(context_, tr.qtr("cancel"), [this] { close_(); });
  cancel->setObjectName("hotspotCancel");
  auto* submitButton = makeDialogPositiveButton(context_, tr.qtr("submit"), [this] { submit(); });
  submitButton->setObjectName("hotspotSubmit");
  buttons->addWidget(cancel);
  buttons->addWidget(submitButton);
  column->addLayout(buttons);
}

void HotspotEditPanel::keyPressEvent(QKeyEvent* event) {
  // QLineEdit passes Return on to its parent, so a press in either input arrives here. Key_Enter
  // is the one on the numeric keypad.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    submit();
    return;
  }
  QWidget::keyPressEvent(event);
}

void HotspotEditPanel::submit() {
  const auto checked =
      checkHotspotInput(name_->text().toStdString(), password_->text().toStdString());
  // A refusal shows its message and leaves the dialog open with the typed text, ready to be
  // corrected.
  if (const auto* refusal = std::get_if<HotspotRefusal>(&checked)) {
    if (auto* feedback = context_.find<Feedback>())
      feedback->showError(context_.get<Translations>().tr(hotspotRefusalKey(*refusal)));
    return;
  }
  // Dereferenced without a check, which holds as long as the result is either a refusal, handled
  // above, or credentials. A third alternative would need its own branch.
  const auto* credentials = std::get_if<HotspotCredentials>(&checked);
  context_.get<SettingsController>().configureHotspot(credentials->name, credentials->password);
  // Closing comes last, so nothing here uses the panel once its route is dismissed.
  close_();
}

}  // namespace app

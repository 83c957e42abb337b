/*
 * Builds the two screens that list an account's devices: the ordinary one and the one shown when
 * the device limit blocks a sign-in. Both embed a ListDevicesWidget that updates itself, and both
 * listen to the AccountController's dashboardChanged signal to refresh the parts around that list.
 * The constructors create the widgets once; refresh then changes only visibility, text and height.
 * Ending sessions, signing out and continuing are passed to the controllers, and the screens wait
 * for their signal instead of a result.
 */
#include "app/view/screens/devices/devices_screen.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/constant/hex_color.h"
#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/device_limit.h"
#include "app/logic/controllers/session_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/devices/device_widget.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card.h"
#include "app/view/widgets/app_card_ripple.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/glyph_button.h"
#include "app/view/widgets/inverse_elevated_button.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/start_alignment.h"

namespace app {

namespace {

// The faded look of the continue button while the list is over the limit.
// Faded, yet light enough for the button's purple text to read (4.5:1 and more).
constexpr Argb kFadedWhite = 0xA8FFFFFF;

// Makes the scaffold fill the screen edge to edge. The layout gives the scaffold the screen as its
// parent, so it is destroyed with the screen.
void putInFrame(QWidget& screen, QWidget* scaffold) {
  auto* outer = new QVBoxLayout(&screen);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scaffold);
}

// Counts the devices as the controller lists them; no answer yet counts as zero.
int deviceCount(const AccountController& account) {
  return account.overflowDevices() ? static_cast<int>(account.overflowDevices()->devices.size())
                                   : 0;
}

}  // namespace

// Stacks the list over the sign-out button. The closing refresh needs logoutOthers_, so it must
// come after the button box is built.
DevicesScreen::DevicesScreen(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName("DevicesScreen");
  const auto& tr = context_.get<Translations>();
  auto& u = kit::units(context_);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  // Passing false gives the rows their card and inset, and makes an exit also update the
  // dashboard's list.
  list_ = new ListDevicesWidget(context_, false);
  column->addWidget(list_, 1);

  auto* label = new AppText(context_, {.text = tr.qtr("logoutToOtherDevices"),
                                       .style = kit::textTheme(context_).bold15,
                                       .color = 0xFFFFFFFF,
                                       .textAlign = Qt::AlignCenter});
  auto* button = new AppCardRipple(context_, {.child = label,
                                              .topLeftRadius = u.r(15),
                                              .topRightRadius = u.r(15),
                                              .bottomLeftRadius = u.r(15),
                                              .bottomRightRadius = u.r(15)});
  button->setObjectName("logoutToOtherDevices");
  button->setFixedHeight(static_cast<int>(u.h(50)));
  button->setOnTap([this] { confirmLogoutOthers(); });
  auto* buttonBox = new QWidget;
  auto* buttonLayout = new QVBoxLayout(buttonBox);
  const int inset = static_cast<int>(u.r(5));
  buttonLayout->setContentsMargins(inset, inset, inset, inset);
  buttonLayout->addWidget(button);
  // The member holds the padded box and not the button, so hiding it also frees the padding and
  // the list takes the whole height.
  logoutOthers_ = buttonBox;
  column->addWidget(buttonBox);

  putInFrame(*this,
             new AppScaffold(
                 context_, {.title = tr.qtr("devicesTitle"), .body = body, .hasBackButton = true}));
  // Adding or losing a device changes whether the button makes sense, so its visibility is worked
  // out again at each announcement.
  connect(&context_.get<AccountController>(), &AccountController::dashboardChanged, this,
          [this] { refresh(); });
  refresh();
}

void DevicesScreen::refresh() {
  // With one device listed there is nothing else to sign out, so the button appears from two
  // upwards.
  logoutOthers_->setVisible(deviceCount(context_.get<AccountController>()) > 1);
}

// Asks first, and does nothing when the context has no Dialogs service.
void DevicesScreen::confirmLogoutOthers() {
  auto* dialogs = context_.find<Dialogs>();
  if (!dialogs) return;
  const auto& tr = context_.get<Translations>();
  // The callback holds the context and not the screen, which may be closed before the user
  // answers.
  Context* context = &context_;
  dialogs->showConfirmationDialog(
      tr.tr("exitToAllAccounts"), tr.tr("ok"),
      [context](DialogHandle& dialog) {
        // Passing true keeps the dashboard's own list in step. The task runs detached, so the
        // dialog closes without waiting for its outcome.
        startDetached(context->get<AccountController>().endOtherSessions(true));
        dialog.close();
      },
      kit::fonts(context_).s14());
}

// Lays out heading, limit sentence, device box and the two continue buttons in one scrolling
// column, with the menu button as the scaffold's action. refresh reads limitText_, listBox_ and
// both buttons, so it is called last.
RestrictActiveDevicesScreen::RestrictActiveDevicesScreen(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName("RestrictActiveDevicesScreen");
  const auto& tr = context_.get<Translations>();
  auto& u = kit::units(context_);
  auto& fonts = kit::fonts(context_);

  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Gaps are given in design units and scaled by u.h before they are cut to whole pixels.
  auto space = [&](double h) { column->addSpacing(static_cast<int>(u.h(h))); };
  space(50);
  auto* title = new AppText(context_, {.text = tr.qtr("connectionLimited"),
                                       .fontFamily = fonts.families().appFont_nunito_extra,
                                       .fontSize = fonts.s20(),
                                       .fontWeight = 900,
                                       .color = 0xFFFFFFFF,
                                       .textAlign = Qt::AlignCenter});
  title->setObjectName("connectionLimited");
  column->addWidget(title);
  space(20);
  // Created without text: the sentence depends on the controller's answer, and refresh fills it
  // in.
  auto* limitText = new AppText(context_, {.style = kit::textTheme(context_).regular14,
                                           .color = 0xFFFFFFFF,
                                           .textAlign = Qt::AlignCenter});
  limitText->setObjectName("connectionLimitedDes");
  limitText->setWordWrap(true);
  limitText_ = limitText;
  column->addWidget(limitText);
  space(20);

  auto* cardContent = new QWidget;
  auto* cardColumn = new QVBoxLayout(cardContent);
  cardColumn->setContentsMargins(0, 0, 0, 0);
  cardColumn->setSpacing(0);
  auto* osHeading = new AppText(context_, {.text = tr.qtr("os"),
                                           .fontFamily = fonts.families().appFont_nunito_bold,
                                           .fontSize = fonts.s14(),
                                           .fontWeight = 400,
                                           .color = 0xFFFFFFFF});
  osHeading->setObjectName("restrictOsHeading");
  // Above the list at its start edge: the right in a right-to-left language.
  alignToStart(*osHeading);
  cardColumn->addWidget(osHeading);
  cardColumn->addSpacing(static_cast<int>(u.h(20)));
  // Passing true gives transparent rows without inset, since the box around them is already a
  // card, and leaves the dashboard's list alone when a device is removed.
  list_ = new ListDevicesWidget(context_, true);
  cardColumn->addWidget(list_, 1);
  auto* box = new AppCard(context_, {.child = cardContent, .padding = QMargins(15, 15, 15, 15)});
  box->setObjectName("restrictDevicesBox");
  listBox_ = box;
  column->addWidget(box);
  space(20);

  // The two looks of continue; refresh shows the one the rule calls for.
  auto makeContinue = [&](const char* name, std::optional<Argb> color) {
    // Both looks call the same controller method, so the faded one differs in colour only; whether
    // continuing is allowed is not decided in this handler.
    auto* button = new InverseElevatedButton(
        context_,
        {.text = tr.qtr("loginLoginButton"),
         .onPressed = [this] { context_.get<AccountController>().continueFromDeviceLimit(); },
         .color = color,
         .height = u.h(55)});
    button->setObjectName(name);
    column->addWidget(button);
    return button;
  };
  continue_ = makeContinue("restrictContinue", std::nullopt);
  continueFaded_ = makeContinue("restrictContinueFaded", kFadedWhite);
  column->addStretch(1);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet("background: transparent;");
  scroll->setWidget(content);

  auto* menuButton =
      new GlyphButton(Glyph::moreHorizontal, 0xFFFFFFFF, 24, static_cast<int>(u.r(5)));
  menuButton->setObjectName("restrictMenuButton");
  connect(menuButton, &QAbstractButton::clicked, this, [this] { openMenu(); });
  auto* action = new QWidget;
  auto* actionLayout = new QHBoxLayout(action);
  actionLayout->setContentsMargins(0, 0, static_cast<int>(u.h(15)), 0);
  actionLayout->addWidget(menuButton);

  putInFrame(*this, new AppScaffold(context_, {.body = scroll, .action = action}));
  connect(&context_.get<AccountController>(), &AccountController::dashboardChanged, this,
          [this] { refresh(); });
  refresh();
}

// Brings sentence, box height and continue button in line with the controller's latest answer. It
// runs on each announcement and on each resize, because the height depends on the window.
void RestrictActiveDevicesScreen::refresh() {
  const auto& tr = context_.get<Translations>();
  auto& u = kit::units(context_);
  const auto& account = context_.get<AccountController>();
  // The limit's count chooses the sentence's plural form; without one the plain statement.
  const auto* overflow = account.overflowDevices() ? &*account.overflowDevices() : nullptr;
  const std::string limitText =
      overflow && overflow->allowedDeviceCount
          ? tr.plural("connectionLimitedDes", *overflow->allowedDeviceCount)
          : tr.tr("overFlowDevicesState");
  // limitText_ is declared as a QWidget but was set from an AppText in the constructor, which is
  // what makes this cast valid.
  static_cast<AppText*>(limitText_)->setAppText(QString::fromStdString(limitText));
  // Until the screen is placed in a window, window() returns the screen itself, so an early call
  // uses the screen's own height.
  const int windowHeight = window() ? window()->height() : height();
  const bool any = deviceCount(context_.get<AccountController>()) > 0;
  // With devices the box takes what the window leaves after 400 scaled units: at scale 1 an
  // 800-pixel window gives 400, and a 300-pixel one would give -100 and is held at 0. Without
  // devices a fixed height is enough for the message.
  listBox_->setFixedHeight(any ? std::max(0, static_cast<int>(windowHeight - u.h(400)))
                               : static_cast<int>(u.h(125)));
  // Allowed 3 with two others listed makes 3 with this device, so the rule holds; a third other
  // device makes 4 and shows the faded button.
  const bool holds = continueRuleHolds(context_.get<AccountController>().overflowDevices());
  // The two conditions are opposites, so exactly one button takes up room in the column.
  continue_->setVisible(holds);
  continueFaded_->setVisible(!holds);
}

void RestrictActiveDevicesScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The box height set by refresh comes from the window, so a resize must compute it again even
  // when the devices are unchanged.
  refresh();
}

// Builds the menu afresh on each call, so its texts follow the current translations. The returned
// pointer is valid until the next call or the end of the screen, which owns the menu.
QMenu* RestrictActiveDevicesScreen::openMenu() {
  const auto& tr = context_.get<Translations>();
  // Deleting null is allowed, so the first call needs no check.
  delete menu_;
  menu_ = new QMenu(this);
  menu_->setObjectName("restrictMenu");
  menu_->setStyleSheet(
      "QMenu { background: white; color: black; } QMenu::item { min-height: 48px; padding: 0 16px; "
      "}");
  Context* context = &context_;
  auto* logout = menu_->addAction(tr.qtr("logoutCurrentDevice"));
  // The data holds the untranslated key, by which a caller can tell the entries apart in any
  // language.
  logout->setData(QString("logoutCurrentDevice"));
  // Holds the context and not the screen, since signing out may take this screen away while the
  // task is still running.
  connect(logout, &QAction::triggered, this,
          [context] { startDetached(context->get<SessionController>().logout()); });
  auto* others = menu_->addAction(tr.qtr("logoutToOtherDevices"));
  others->setData(QString("logoutToOtherDevices"));
  // Unlike the button on the devices screen, this entry acts at once without a dialog, and false
  // leaves the dashboard's list untouched.
  connect(others, &QAction::triggered, this,
          [context] { startDetached(context->get<AccountController>().endOtherSessions(false)); });
  // popup returns at once, unlike exec, so the caller receives the menu while it is still open.
  menu_->popup(window()->mapToGlobal(QPoint(0, 0)));
  return menu_;
}

}  // namespace app

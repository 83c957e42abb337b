/*
 * Builds the sign-in form and ties it to SessionController, which holds the typed values. An edit
 * in either field writes the pair of inputs to the controller; Enter in the password field and the
 * button both start its login(). When the controller reports requestsChanged, rebuild() reads the
 * inputs back and sets the look of the button. The form and the QR card are built first, then
 * framed into the page, and only then are the tab order and the signal set up.
 */
#include "app/view/screens/sign_in/sign_in_screen.h"

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/logic/controllers/session_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/translations.h"
#include "app/view/routes/route_names.h"
#include "app/view/screens/sign_in/entry_rules.h"
#include "app/view/screens/sign_in/entry_views.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card_ripple.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/app_text_field.h"
#include "app/view/widgets/inverse_elevated_button.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/toast_host.h"

namespace app {

SignInScreen::SignInScreen(Context& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("SignInScreen"));
  auto& units = kit::units(ctx_);
  const auto& translations = ctx_.get<Translations>();

  auto* column = new QWidget;
  auto* layout = entry::plainColumn(column);
  entry::addHeading(ctx_, *layout, "loginTitle", "loginDescription", 60)
      ->setObjectName(QStringLiteral("signInTitle"));

  // The submit handler set below is given before password_ exists. That works because it captures
  // this and reads the member only when Enter is pressed.
  username_ = entry::textField(ctx_, QStringLiteral("loginUserName"), false);
  username_->setObjectName(QStringLiteral("signInUsername"));
  // Enter moves on to the password field.
  username_->setOnSubmitted([this](const QString&) { password_->setFocus(); });
  // setSignInInput() takes both values at once, so each field sends its own new text and passes
  // the other value on as the controller holds it. Passing an empty string there would wipe the
  // other input.
  username_->setOnChanged([this](const QString& text) {
    ctx_.get<SessionController>().setSignInInput(trimmedInput(text),
                                                 ctx_.get<SessionController>().passwordInput());
  });
  layout->addWidget(username_);
  layout->addSpacing(qRound(units.h(10)));

  password_ = entry::textField(ctx_, QStringLiteral("loginPassword"), true);
  password_->setObjectName(QStringLiteral("signInPassword"));
  password_->setOnChanged([this](const QString& text) {
    ctx_.get<SessionController>().setSignInInput(ctx_.get<SessionController>().usernameInput(),
                                                 trimmedInput(text));
  });
  // The login task is started and not awaited: the handler returns at once and does not see the
  // outcome.
  password_->setOnSubmitted(
      [this](const QString&) { startDetached(ctx_.get<SessionController>().login()); });
  layout->addWidget(password_);
  layout->addSpacing(qRound(units.h(30)));

  InverseElevatedButtonArgs buttonArgs;
  buttonArgs.text = translations.qtr("loginLoginButton");
  // The press starts the same login() as Enter and does not look at whether the button is lit.
  buttonArgs.onPressed = [this] { startDetached(ctx_.get<SessionController>().login()); };
  button_ = new InverseElevatedButton(ctx_, buttonArgs);
  button_->setObjectName(QStringLiteral("signInButton"));
  layout->addWidget(button_);

  // The navigator is looked up at the tap; without one the card does nothing.
  qrCard_ = entry::pictureCard(ctx_, QStringLiteral("assets/images/qr_code.svg"),
                               QStringLiteral("qrCode"), [this] {
                                 if (auto* navigator = ctx_.find<Navigator>())
                                   navigator->toNamed(routes::kSignInQr);
                               });
  qrCard_->setObjectName(QStringLiteral("signInQrCard"));
  // A toast (a refused sign-in's) stands in the free space, over neither the form nor the card.
  keepClearOfToasts(*column);
  keepClearOfToasts(*qrCard_);
  entry::framePage(ctx_, *this, column, qrCard_)->setObjectName(QStringLiteral("signInBody"));

  // Qt links the tab order only between widgets of one window, so this waits until the page is put
  // together. Each call moves its second widget behind the first, so the pairs must run from the
  // top down: user name, password, button.
  setTabOrder(username_, password_);
  setTabOrder(password_, button_);

  // Starting from a copy of the current font changes the family alone and keeps size and weight.
  // Children that set no font of their own inherit it.
  QFont defaultFont = font();
  defaultFont.setFamily(QString::fromStdString(kit::fonts(ctx_).appFont2()));
  setFont(defaultFont);

  // Naming this as the receiver ends the connection with the screen, so a later signal cannot call
  // into a destroyed one.
  connect(&ctx_.get<SessionController>(), &SessionController::requestsChanged, this,
          [this] { rebuild(); });
  // The signal tells only of later changes, so the first look is set by hand from what the
  // controller already holds. It needs button_ to exist.
  rebuild();
}

// This runs at each showing of the screen, not just the first.
void SignInScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  entry::focusFirstField(*this, *username_);
}

// The values come from the controller and not from the fields, so the look follows the trimmed
// inputs that login() is left to work with.
void SignInScreen::rebuild() {
  button_->setEnabledLook(signInButtonLit(ctx_.get<SessionController>().usernameInput(),
                                          ctx_.get<SessionController>().passwordInput()));
}

}  // namespace app

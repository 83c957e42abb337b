#include "app/view/screens/sign_in/sign_in_screen.h"

#include <QVBoxLayout>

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
#include "app/view/widgets/app_scaffold.h"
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
  const auto theme = kit::textTheme(ctx_);
  const std::string family = kit::fonts(ctx_).appFont2();

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("signInBody"));
  auto* outer = new QVBoxLayout(body);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  AppTextArgs title;
  title.text = translations.qtr("loginTitle");
  title.style = theme.semiBold25;
  title.fontFamily = family;
  title.textAlign = Qt::AlignCenter;
  auto* titleText = new AppText(ctx_, title);
  titleText->setObjectName(QStringLiteral("signInTitle"));
  layout->addWidget(titleText);
  layout->addSpacing(qRound(units.h(30)));

  AppTextArgs description;
  description.text = translations.qtr("loginDescription");
  description.fontFamily = family;
  description.fontSize = units.sp(16);
  description.fontWeight = theme.regular14.weight;
  layout->addWidget(new AppText(ctx_, description));
  layout->addSpacing(qRound(units.h(60)));

  username_ = entry::textField(ctx_, QStringLiteral("loginUserName"), false);
  username_->setObjectName(QStringLiteral("signInUsername"));
  // Enter moves on to the password field.
  username_->setOnSubmitted([this](const QString&) { password_->setFocus(); });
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
  password_->setOnSubmitted(
      [this](const QString&) { startDetached(ctx_.get<SessionController>().login()); });
  layout->addWidget(password_);
  layout->addSpacing(qRound(units.h(30)));

  InverseElevatedButtonArgs buttonArgs;
  buttonArgs.text = translations.qtr("loginLoginButton");
  buttonArgs.onPressed = [this] { startDetached(ctx_.get<SessionController>().login()); };
  button_ = new InverseElevatedButton(ctx_, buttonArgs);
  button_->setObjectName(QStringLiteral("signInButton"));
  layout->addWidget(button_);

  outer->addStretch(1);
  outer->addWidget(column);
  outer->addStretch(1);
  qrCard_ = entry::pictureCard(ctx_, QStringLiteral("assets/images/qr_code.svg"),
                               QStringLiteral("qrCode"), [this] {
                                 if (auto* navigator = ctx_.find<Navigator>())
                                   navigator->toNamed(routes::kSignInQr);
                               });
  qrCard_->setObjectName(QStringLiteral("signInQrCard"));
  // A toast (a refused sign-in's) stands in the free space, over neither the form nor the card.
  keepClearOfToasts(*column);
  keepClearOfToasts(*qrCard_);
  outer->addWidget(qrCard_, 0, Qt::AlignHCenter);
  outer->addSpacing(qRound(units.h(20)));

  AppScaffoldArgs frame;
  frame.body = body;
  frame.padding = QMargins(qRound(units.w(25)), 0, qRound(units.w(25)), 0);
  auto* scaffold = new AppScaffold(ctx_, frame);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(scaffold);

  setTabOrder(username_, password_);
  setTabOrder(password_, button_);

  QFont defaultFont = font();
  defaultFont.setFamily(QString::fromStdString(family));
  setFont(defaultFont);

  connect(&ctx_.get<SessionController>(), &SessionController::requestsChanged, this,
          [this] { rebuild(); });
  rebuild();
}

void SignInScreen::rebuild() {
  button_->setEnabledLook(signInButtonLit(ctx_.get<SessionController>().usernameInput(),
                                          ctx_.get<SessionController>().passwordInput()));
}

}  // namespace app

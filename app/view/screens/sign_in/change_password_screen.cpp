/*
 * Builds the form for changing the password and ties it to the session controller. Each edit
 * writes the trimmed text to the controller, and the button's look is worked out from the
 * controller's values, not from the fields. Enter walks through the fields, and in the last one it
 * starts the same request as the button.
 */
#include "app/view/screens/sign_in/change_password_screen.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/logic/controllers/session_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/sign_in/entry_rules.h"
#include "app/view/screens/sign_in/entry_views.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/app_text_field.h"
#include "app/view/widgets/inverse_elevated_button.h"
#include "app/view/widgets/kit_style.h"

namespace app {

ChangePasswordScreen::ChangePasswordScreen(Context& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("ChangePasswordScreen"));
  auto& units = kit::units(ctx_);
  const auto& translations = ctx_.get<Translations>();

  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("changePasswordColumn"));
  auto* layout = entry::plainColumn(column);
  // This stretch and the one after the button centre the form while there is spare height. When
  // there is none, the scroll area takes over.
  layout->addStretch(1);

  AppTextArgs description;
  description.text = translations.qtr("resetPassDes");
  description.fontSize = units.sp(16);
  description.fontWeight = 400;
  description.textAlign = Qt::AlignCenter;
  layout->addWidget(new AppText(ctx_, description));
  layout->addSpacing(qRound(units.h(60)));

  // Each field hands its trimmed text to the controller, the other two unchanged.
  const auto store = [this](int field) {
    return [this, field](const QString& text) {
      // Read afresh on each edit, so values typed in the other fields meanwhile are kept. The
      // order must match both the store() indexes and the setter's arguments: typing " abc " in
      // the second field runs store(1), which replaces values[1] with "abc" and passes on 0 and 2
      // as they were.
      std::optional<std::string> values[] = {ctx_.get<SessionController>().currentPassword(),
                                             ctx_.get<SessionController>().newPassword(),
                                             ctx_.get<SessionController>().repeatNewPassword()};
      values[field] = trimmedInput(text);
      ctx_.get<SessionController>().setPasswordChangeInput(values[0], values[1], values[2]);
    };
  };
  current_ = entry::textField(ctx_, QStringLiteral("oldPass"), true);
  current_->setObjectName(QStringLiteral("changePasswordCurrent"));
  current_->setOnChanged(store(0));
  fresh_ = entry::textField(ctx_, QStringLiteral("newPass"), true);
  fresh_->setObjectName(QStringLiteral("changePasswordNew"));
  fresh_->setOnChanged(store(1));
  // Enter moves on to the next field.
  current_->setOnSubmitted([this](const QString&) { fresh_->setFocus(); });
  repeat_ = entry::textField(ctx_, QStringLiteral("reNewPass"), true);
  // The handler reads repeat_ when Enter is pressed, not when it is installed.
  fresh_->setOnSubmitted([this](const QString&) { repeat_->setFocus(); });
  repeat_->setObjectName(QStringLiteral("changePasswordRepeat"));
  repeat_->setOnChanged(store(2));
  // The handler is an ordinary callback that cannot await, so the request is started as a detached
  // task.
  repeat_->setOnSubmitted(
      [this](const QString&) { startDetached(ctx_.get<SessionController>().changePassword()); });
  layout->addWidget(current_);
  layout->addSpacing(qRound(units.h(10)));
  layout->addWidget(fresh_);
  layout->addSpacing(qRound(units.h(10)));
  layout->addWidget(repeat_);
  layout->addSpacing(qRound(units.h(30)));

  InverseElevatedButtonArgs buttonArgs;
  buttonArgs.text = translations.qtr("changePassword");
  buttonArgs.onPressed = [this] { startDetached(ctx_.get<SessionController>().changePassword()); };
  button_ = new InverseElevatedButton(ctx_, buttonArgs);
  button_->setObjectName(QStringLiteral("changePasswordButton"));
  layout->addWidget(button_);
  layout->addStretch(1);

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("changePasswordScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(column);
  // The page gradient of the frame shows through.
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  // Must come after setWidget(), which turns the background fill of its widget on. Set earlier, it
  // would be undone and the column would cover the gradient.
  column->setAutoFillBackground(false);

  AppScaffoldArgs frame;
  frame.title = translations.qtr("resetPassTitle");
  frame.hasBackButton = true;
  frame.body = scroll;
  frame.padding = QMargins(qRound(units.w(25)), 0, qRound(units.w(25)), 0);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(new AppScaffold(ctx_, frame));
  // Qt orders tabs among widgets of the same window, so this waits until the fields and the button
  // all sit under this screen.
  setTabOrder(current_, fresh_);
  setTabOrder(fresh_, repeat_);
  setTabOrder(repeat_, button_);

  connect(&ctx_.get<SessionController>(), &SessionController::requestsChanged, this,
          [this] { rebuild(); });
  // Gives the button its first look, since no signal has arrived yet.
  rebuild();
}

void ChangePasswordScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Done on show rather than in the constructor, because the choice depends on which widget of the
  // window has the focus by then.
  entry::focusFirstField(*this, *current_);
}

// Changes the look alone and starts nothing. One missing or empty value is enough to leave the
// button unlit.
void ChangePasswordScreen::rebuild() {
  button_->setEnabledLook(changePasswordButtonLit(
      ctx_.get<SessionController>().currentPassword(), ctx_.get<SessionController>().newPassword(),
      ctx_.get<SessionController>().repeatNewPassword()));
}

}  // namespace app

/*
 * Trims typed text and decides from the stored inputs whether a form's button looks enabled.
 */
#include "app/view/screens/sign_in/entry_rules.h"

namespace app {

std::string trimmedInput(const QString& text) { return text.trimmed().toStdString(); }

bool signInButtonLit(const std::string& username, const std::string& password) {
  return !username.empty() && !password.empty();
}

bool changePasswordButtonLit(const std::optional<std::string>& current,
                             const std::optional<std::string>& fresh,
                             const std::optional<std::string>& repeat) {
  // A missing value and an empty string both count as unfilled; the null test must come first.
  const auto filled = [](const std::optional<std::string>& text) { return text && !text->empty(); };
  return filled(current) && filled(fresh) && filled(repeat);
}

}  // namespace app

#pragma once

#include <QString>
#include <optional>
#include <string>

namespace app {

// What a field hands the controller: its whole text without white space at either end.
std::string trimmedInput(const QString& text);

// The sign-in button shows its enabled colour when both inputs hold text.
bool signInButtonLit(const std::string& username, const std::string& password);

// The change button shows its enabled colour when all three inputs hold text.
bool changePasswordButtonLit(const std::optional<std::string>& current,
                             const std::optional<std::string>& fresh,
                             const std::optional<std::string>& repeat);

}  // namespace app

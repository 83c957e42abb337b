#pragma once

#include <exception>
#include <optional>
#include <string>

namespace app {

struct UtilServices;

// The translated text a user reads when a connect could not be handed to the Windows program.
// The failure's own English text is written to the log, never shown: the program's refusal
// codes get their own texts (a missing outside component is named), an unusable server input
// reads as such, and anything else as the failed connection.
std::string connectFailureText(const UtilServices& services, const std::exception& failure);

// The same for an error reply the user must hear about on every protocol: a missing component or
// a build without tunnel engines. Nothing for any other failure.
std::optional<std::string> componentFailureText(const UtilServices& services,
                                                const std::exception& failure);

}  // namespace app

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

struct UtilServices;

// The translation of `key` with `argument` in place of its first "{}" (the translation tables'
// mark for an argument).
std::string translateWithArgument(const UtilServices& services, std::string_view key,
                                  std::string_view argument);

// The argument of "setNotificationLabels": compact JSON of the translated "connected",
// "connecting", "disconnected", "connect", "disconnect" texts, and "connectedTitle" for the
// label when one is given (the Xray connect).
std::string notificationLabels(const UtilServices& services,
                               const std::optional<std::string>& connectedLabel);

}  // namespace app

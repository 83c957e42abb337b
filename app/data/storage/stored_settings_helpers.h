#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

class Context;
struct Country;

// The core helpers (languages, texts, countries) in the form that reads the settings store.

bool isLanguageRTL(Context& context);  // the stored language
std::string lngToLocale(Context& context);

// generateLastUpdateServersText of the stored time of the last server-list refresh.
std::optional<std::string> generateLastUpdateServersText(Context& context);

// The country record of an alpha-3 code; without a code, of the stored selected country.
const Country& getVpnServiceCountry(Context& context, const std::optional<std::string>& code);

// toSpecificLanguage in the stored language.
std::string toSpecificLanguage(Context& context, std::string_view text);

// Print "isForceVPN: ..." / "isNormalVPN: ...", set the process-wide flag and store it.
void setIsConnectedToForceVpn(Context& context, bool value);
void setIsConnectedNormalVpn(Context& context, bool value);

}  // namespace app

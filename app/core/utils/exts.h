#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/core/constant/enums.h"
#include "app/core/constant/hex_color.h"
#include "app/core/utils/date_time.h"
#include "app/core/utils/util_services.h"

namespace app {

// The tunnel technology named by a server's "protocol_type" or a group's "icon" (exact match;
// anything else, none included, is unknown).
ProtocolType selectedProtocolType(std::optional<std::string_view> text);

// LOADING or SUCCESS.
bool isLoadingOrConnected(ReqStatus status);

// A host name of dot-separated labels (1 to 253 characters in all, labels of 1 to 63 letters,
// digits and inner hyphens, one trailing dot allowed) or an IPv4 or IPv6 address.
bool isValidHostNameOrIP(const std::optional<std::string>& text);

// For "fa", Latin digits become Persian digits; for any other language the reverse.
std::string toSpecificLanguage(std::string_view text, std::string_view language);

// "12.0" gives "12"; any other text comes back unchanged.
std::string showDouble(std::string_view text);

// "H:mm - yyyy/M/d" in the Solar Hijri calendar with Persian digits for "fa", else
// "yyyy/M/d - H:mm"; the fields are taken as they are (no conversion to local time).
std::string dateTo_yyyy_m_d_h_m(const DateTime& date, std::string_view language);
// "yyyy/M/d" (Solar Hijri with Persian digits for "fa").
std::string dateTo_yyyy_m_d(const DateTime& date, std::string_view language);

// colorToHexString of a colour that may be absent.
std::optional<std::string> colorToHexString(const std::optional<Argb>& color);

}  // namespace app

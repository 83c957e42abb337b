#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/core/utils/util_services.h"

namespace app {

inline constexpr std::string_view languageFa = "fa";
inline constexpr std::string_view languageEn = "en";
inline constexpr std::string_view languageAr = "ar";
inline constexpr std::string_view languageEs = "es";
inline constexpr std::string_view languageZh = "zh";
inline constexpr std::string_view languageTr = "tr";

// Whether a language is written right to left ("fa" and "ar").
bool isLanguageRTL(std::string_view language);

// The locale of a language: one of the six, anything else gives "en".
std::string lngToLocale(std::string_view language);

bool isDebugApi();

// The folder that holds the running program.
std::string getCurrentExeDir();

// The first of "Windows 11", "Windows 10", "Windows 8.1", "Windows 8", "Windows 7",
// "Windows Vista" in the product name; "" when none; "Windows" when the name cannot be read.
std::string getDeviceName(const UtilServices& services);
bool checkWindowsIsOlderThan10(const UtilServices& services);

// The machine's LAN address: the first address of a preferred interface ("wlan0", "wlan",
// "wlan1", "ap0", "en0", "eth0"), else the first non-loopback address, else "127.0.0.1".
std::string getDeviceLocalIp(const UtilServices& services);

// The age text of the last server-list refresh; none when it is less than 6 hours old.
std::optional<std::string> generateLastUpdateServersText(const std::optional<QDateTime>& lastUpdate,
                                                         const UtilServices& services);

bool isNullOrEmpty(const std::optional<std::string>& text);

}  // namespace app

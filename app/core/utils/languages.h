#pragma once

#include <string>
#include <string_view>

namespace app {

// The six languages the application speaks, by their codes.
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

}  // namespace app

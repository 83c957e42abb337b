/*
 * Compares a language code exactly and case-sensitively, so "fa-IR" is not right to left and its
 * locale falls back to "en".
 */
#include "app/core/utils/languages.h"

namespace app {

bool isLanguageRTL(std::string_view language) { return language == "fa" || language == "ar"; }

std::string lngToLocale(std::string_view language) {
  for (auto known : {languageFa, languageEn, languageAr, languageEs, languageZh, languageTr}) {
    if (language == known) return std::string(known);
  }
  return std::string(languageEn);
}

}  // namespace app

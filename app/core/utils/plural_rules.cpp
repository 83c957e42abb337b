/*
 * Chooses the plural form for a count and lists the forms each language uses. The two functions
 * must agree: a category that pluralCategory can return for a language has to stand in that
 * language's list.
 */
#include "app/core/utils/plural_rules.h"

namespace app {

std::string_view pluralCategory(std::string_view language, std::int64_t n) {
  const std::int64_t abs = n < 0 ? -n : n;
  if (language == "zh") return "other";
  if (language == "ar") {
    // Beyond 0, 1 and 2 the last two digits decide: 103 is "few", 111 is "many", while 100 and 102
    // are "other".
    const std::int64_t hundreds = abs % 100;
    if (abs == 0) return "zero";
    if (abs == 1) return "one";
    if (abs == 2) return "two";
    if (hundreds >= 3 && hundreds <= 10) return "few";
    if (hundreds >= 11 && hundreds <= 99) return "many";
    return "other";
  }
  // Persian: "i = 0 or n = 1".
  if (language == "fa") return abs <= 1 ? "one" : "other";
  // Spanish: a whole million and its multiples take "many" ("de millones").
  if (language == "es") {
    if (abs == 1) return "one";
    // 2000000 takes "many", but 1500000 takes "other"; zero is divisible too and is therefore
    // excluded first.
    if (abs != 0 && abs % 1000000 == 0) return "many";
    return "other";
  }
  // English and Turkish: "n = 1".
  return abs == 1 ? "one" : "other";
}

const std::vector<std::string_view>& pluralCategories(std::string_view language) {
  // Static tables, so the returned reference stays valid after the call.
  static const std::vector<std::string_view> arabic = {"zero", "one",  "two",
                                                       "few",  "many", "other"};
  static const std::vector<std::string_view> spanish = {"one", "many", "other"};
  static const std::vector<std::string_view> chinese = {"other"};
  static const std::vector<std::string_view> oneOther = {"one", "other"};
  if (language == "ar") return arabic;
  if (language == "es") return spanish;
  if (language == "zh") return chinese;
  return oneOther;
}

}  // namespace app

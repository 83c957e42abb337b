#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace app {

// The plural category of a whole number in a language, by the CLDR rules of the application's
// languages: "zero", "one", "two", "few", "many" or "other". A language without rules of its
// own here counts as English.
std::string_view pluralCategory(std::string_view language, std::int64_t n);

// The categories a language's table gives a text with a count, "other" last.
const std::vector<std::string_view>& pluralCategories(std::string_view language);

}  // namespace app

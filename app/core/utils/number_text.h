#pragma once

#include <string>
#include <string_view>

namespace app {

// For "fa", Latin digits become Persian digits; for any other language the reverse.
std::string toSpecificLanguage(std::string_view text, std::string_view language);

// A number the program formats (a figure, a percentage, a time on the clock), or a text holding
// such numbers among words, as the language writes numbers: in "fa" Persian digits (U+06F0 to
// U+06F9), in "ar" Arabic-Indic digits (U+0660 to U+0669), both with the Arabic decimal separator
// U+066B for a point between two digits and the Arabic percent sign U+066A for "%"; in any other
// language Latin digits, "." and "%" (those characters turned back). Names, versions and dates
// take toSpecificLanguage.
std::string localNumber(std::string_view text, std::string_view language);

// "12.0" gives "12"; any other text comes back unchanged.
std::string showDouble(std::string_view text);

}  // namespace app

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/data/models/plans.h"

namespace app {

// A tab's label from the translated "planTabBarTitle" for `userCount` users: in English an "s"
// for more than one user, else its digits in the language's script.
std::string planTabLabel(std::string_view translated, std::int64_t userCount,
                         std::string_view language);

// The traffic cell: `ultimate` (translated) without an amount, else the amount's decimal text
// with a fraction of exactly "0" dropped.
std::string planTrafficText(const Plans& plan, std::string_view ultimate,
                            std::string_view language);

// The time cell: the period, a blank and the plan's period unit.
std::string planTimeText(const Plans& plan, std::string_view periodUnit, std::string_view language);

// The price cell: the price with a fraction of exactly "0" dropped.
std::string planPriceText(const Plans& plan, std::string_view language);

// A column head: the translated title, then " (", the unit, ")".
std::string planHeaderText(std::string_view title, std::string_view unit);

}  // namespace app

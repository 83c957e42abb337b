#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/data/models/plans.h"

namespace app {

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

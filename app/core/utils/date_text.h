#pragma once

#include <string>
#include <string_view>

#include "app/core/utils/date_time.h"

namespace app {

// "H:mm - yyyy/M/d" in the Solar Hijri calendar with Persian digits for "fa", else
// "yyyy/M/d - H:mm"; the fields are taken as they are (no conversion to local time).
std::string dateTo_yyyy_m_d_h_m(const DateTime& date, std::string_view language);
// "yyyy/M/d" (Solar Hijri with Persian digits for "fa").
std::string dateTo_yyyy_m_d(const DateTime& date, std::string_view language);

}  // namespace app

/*
 * Formats the fields of a DateTime as display text, choosing calendar, order and digits by
 * language. For "fa" the whole text is put together first and then passed once through
 * toSpecificLanguage.
 */
#include "app/core/utils/date_text.h"

#include <cstdio>

#include "app/core/utils/number_text.h"

namespace app {

namespace {

std::string ymd(const DateTime& date, bool solarHijri) {
  int y = date.year, m = date.month, d = date.day;
  if (solarHijri) {
    // When the conversion gives no result, the Gregorian fields stay in place.
    if (auto j = toJalali(y, m, d)) {
      y = j->year;
      m = j->month;
      d = j->day;
    }
  }
  char year[16];
  // Just the year is padded, to four digits: year 987, month 3, day 5 gives "0987/3/5".
  std::snprintf(year, sizeof year, "%04d", y);
  return std::string(year) + "/" + std::to_string(m) + "/" + std::to_string(d);
}

// Minutes with two digits: "10:05", never "10:5".
std::string hm(const DateTime& date) {
  char minute[8];
  std::snprintf(minute, sizeof minute, "%02d", date.minute);
  return std::to_string(date.hour) + ":" + minute;
}

}  // namespace

std::string dateTo_yyyy_m_d_h_m(const DateTime& date, std::string_view language) {
  if (language == "fa") return toSpecificLanguage(hm(date) + " - " + ymd(date, true), "fa");
  return ymd(date, false) + " - " + hm(date);
}

std::string dateTo_yyyy_m_d(const DateTime& date, std::string_view language) {
  if (language == "fa") return toSpecificLanguage(ymd(date, true), "fa");
  return ymd(date, false);
}

}  // namespace app

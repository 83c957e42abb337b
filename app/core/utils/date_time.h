#pragma once

#include <QDateTime>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The fields of an ISO-8601 date-time text as written, before any calendar check. `offsetSeconds`
// is set when the text names a zone ("Z" gives 0).
struct IsoFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int microsecond = 0;
  std::optional<int> offsetSeconds;
};

// A date-time as the backend and the settings store write it: the calendar fields of either a
// UTC or a local time, with microsecond precision. Its text form is exact:
// "yyyy-MM-ddTHH:mm:ss.mmm", then three more digits when the microseconds are not zero, then "Z"
// for a UTC value.
struct DateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int microsecond = 0;
  bool isUtc = false;

  // Accepts "2024-03-20", "2024-03-20 10:00", "2024-03-20T10:00:00.123456Z",
  // "20240320T100000+0330" and the like. A text with a zone gives the UTC value; one without a
  // zone gives a local time. Any other text, and an impossible date or time, gives nothing.
  static std::optional<DateTime> parseIso(std::string_view text);
  // The raw fields of an ISO-8601 text (nothing when the text does not have that shape).
  static std::optional<IsoFields> parseIsoFields(std::string_view text);
  // Checked Gregorian fields; nothing when the date or time does not exist.
  static std::optional<DateTime> fromFields(int year, int month, int day, int hour, int minute,
                                            int second, int millisecond, int microsecond,
                                            bool isUtc);
  // The Solar Hijri (Jalali) date-time given by the fields, as a local Gregorian time;
  // nothing when the Solar Hijri date does not exist.
  static std::optional<DateTime> fromJalali(int year, int month, int day, int hour, int minute,
                                            int second);

  static DateTime fromQDateTime(const QDateTime& value);
  // The instant (microseconds are dropped); a local value is read in the system's time zone.
  QDateTime toQDateTime() const;

  std::string toIso8601() const;

  bool operator==(const DateTime&) const = default;
};

// Solar Hijri year, month and day of a Gregorian date.
struct JalaliDate {
  int year = 0;
  int month = 0;
  int day = 0;
};
std::optional<JalaliDate> toJalali(int year, int month, int day);

}  // namespace app

/*
 * Turns ISO-8601 text, Solar Hijri fields and QDateTime values into plain calendar fields, and
 * writes those fields back as text. Text goes through two stages: a cursor first reads the shape
 * alone, then the fields are checked against the Gregorian calendar and shifted to UTC when a zone
 * offset was written. Failure at either stage comes back as an empty optional, not as an
 * exception. Qt does the calendar work, while microseconds are carried beside it because its times
 * stop at milliseconds.
 */
#include "app/core/utils/date_time.h"

#include <QCalendar>
#include <QTimeZone>
#include <cstdio>

namespace app {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A small cursor over the text; every reader advances only on success.
struct Cursor {
  // A view, not a copy: the text must outlive the cursor. Copying a cursor is cheap, which the
  // year search in parseIsoFields relies on.
  std::string_view s;
  size_t i = 0;
  bool done() const { return i == s.size(); }
  bool eat(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  // Reads exactly n digits. The position moves only after all of them have passed, so a failed
  // read leaves it where it was and the caller can try something else.
  std::optional<int> digits(size_t n) {
    if (i + n > s.size()) return std::nullopt;
    int v = 0;
    for (size_t k = 0; k < n; ++k) {
      if (!isDigit(s[i + k])) return std::nullopt;
      v = v * 10 + (s[i + k] - '0');
    }
    i += n;
    return v;
  }
  bool peekDigit() const { return i < s.size() && isDigit(s[i]); }
};

}  // namespace

// The grammar (a date, then an optional time and zone):
//   [+-]?\d{4,6} -? \d\d -? \d\d ( [ T] \d\d ( :? \d\d ( :? \d\d ([.,]\d+)? )? )? zone? )?
//   zone: ' '? [zZ]  |  ' '? [+-] \d\d (:? \d\d)?
std::optional<IsoFields> DateTime::parseIsoFields(std::string_view text) {
  Cursor c{text};
  IsoFields f;
  int sign = 1;
  if (c.eat('-')) {
    sign = -1;
  } else {
    c.eat('+');
  }
  size_t start = c.i;
  while (c.peekDigit() && c.i - start < 6) ++c.i;
  size_t yearDigits = c.i - start;
  if (yearDigits < 4) return std::nullopt;
  // Six digits may leave a following digit that belongs to the month in the dash-less form;
  // the greedy read is undone until the rest fits.
  for (;; --yearDigits) {
    // Each attempt starts afresh at the first year digit. For "20240320" the greedy year "202403"
    // leaves "20" for the month and nothing for the day; "20240" leaves "32" and a lone "0";
    // "2024" then fits with "03" and "20".
    Cursor t{text, start};
    auto y = t.digits(yearDigits);
    auto rest = [&]() -> bool {
      t.eat('-');
      auto m = t.digits(2);
      if (!m) return false;
      t.eat('-');
      auto d = t.digits(2);
      if (!d) return false;
      f.year = sign * *y;
      f.month = *m;
      f.day = *d;
      return true;
    };
    if (y && rest()) {
      // Only the attempt that fits moves the main cursor past the date.
      c = t;
      break;
    }
    // Four digits is the shortest year, so there is nothing left to give back.
    if (yearDigits == 4) return std::nullopt;
  }
  if (c.done()) return f;
  if (!c.eat('T') && !c.eat(' ')) return std::nullopt;
  auto h = c.digits(2);
  if (!h) return std::nullopt;
  f.hour = *h;
  auto optionalColonField = [&](int& out) -> bool {
    // The colon is eaten before the digits are known to follow, so the position is restored on
    // failure. A dangling colon then stays unread and makes the zone step reject the text.
    size_t save = c.i;
    c.eat(':');
    auto v = c.digits(2);
    if (!v) {
      c.i = save;
      return false;
    }
    out = *v;
    return true;
  };
  // Seconds are tried only after minutes, and a fraction only after seconds. In "10:00+0330" the
  // seconds attempt stops at "+" and leaves it for the zone.
  if (optionalColonField(f.minute) && optionalColonField(f.second)) {
    if (c.eat('.') || c.eat(',')) {
      if (!c.peekDigit()) return std::nullopt;
      int n = 0;
      int frac = 0;
      while (c.peekDigit()) {
        // Digits past the sixth are read but dropped, without rounding, which also keeps frac
        // within an int.
        if (n < 6) frac = frac * 10 + (c.s[c.i] - '0');
        ++n;
        ++c.i;
      }
      // Short fractions are scaled up to microseconds: ".5" becomes 500000, so 500 ms and 0 µs;
      // ".123456" splits into 123 and 456.
      for (; n < 6; ++n) frac *= 10;
      f.millisecond = frac / 1000;
      f.microsecond = frac % 1000;
    }
  }
  if (c.done()) return f;
  c.eat(' ');
  if (c.eat('Z') || c.eat('z')) {
    f.offsetSeconds = 0;
  } else {
    int zsign = 0;
    if (c.eat('+')) {
      zsign = 1;
    } else if (c.eat('-')) {
      zsign = -1;
    } else {
      return std::nullopt;
    }
    auto oh = c.digits(2);
    if (!oh) return std::nullopt;
    int om = 0;
    size_t save = c.i;
    c.eat(':');
    if (auto m = c.digits(2)) {
      om = *m;
    } else {
      c.i = save;
    }
    // "+03:30" gives 3 * 3600 + 30 * 60 = 12600; the sign applies to hours and minutes together.
    f.offsetSeconds = zsign * (*oh * 3600 + om * 60);
  }
  if (!c.done()) return std::nullopt;
  return f;
}

std::optional<DateTime> DateTime::fromFields(int year, int month, int day, int hour, int minute,
                                             int second, int millisecond, int microsecond,
                                             bool isUtc) {
  // parseIsoFields checks digits only, so a month 13 or an hour 24 is turned away here.
  if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second, millisecond) ||
      microsecond < 0 || microsecond > 999) {
    return std::nullopt;
  }
  return DateTime{year, month, day, hour, minute, second, millisecond, microsecond, isUtc};
}

std::optional<DateTime> DateTime::parseIso(std::string_view text) {
  auto f = parseIsoFields(text);
  if (!f) return std::nullopt;
  auto value = fromFields(f->year, f->month, f->day, f->hour, f->minute, f->second, f->millisecond,
                          f->microsecond, f->offsetSeconds.has_value());
  // Local times and zero offsets need no shift. A zero offset is still marked as UTC, because the
  // flag follows the presence of a zone.
  if (!value || !f->offsetSeconds || *f->offsetSeconds == 0) return value;
  // The written fields are labelled UTC so that the system's time zone has no part in the sum,
  // then the offset is subtracted: 01:00 at +03:30 becomes 21:30 on the day before.
  QDateTime utc(QDate(value->year, value->month, value->day),
                QTime(value->hour, value->minute, value->second, value->millisecond), Qt::UTC);
  DateTime shifted = fromQDateTime(utc.addSecs(-*f->offsetSeconds));
  // QDateTime has no room for microseconds. Offsets are whole seconds, so the original value still
  // holds after the shift.
  shifted.microsecond = value->microsecond;
  return shifted;
}

std::optional<DateTime> DateTime::fromJalali(int year, int month, int day, int hour, int minute,
                                             int second) {
  QCalendar jalali(QCalendar::System::Jalali);
  QDate date = jalali.dateFromParts(year, month, day);
  // Only the date changes calendar; the time of day is checked and passed through as given.
  if (!date.isValid() || !QTime::isValid(hour, minute, second)) return std::nullopt;
  return DateTime{date.year(), date.month(), date.day(), hour, minute, second, 0, 0, false};
}

std::optional<JalaliDate> toJalali(int year, int month, int day) {
  QDate date(year, month, day);
  if (!date.isValid()) return std::nullopt;
  QCalendar::YearMonthDay parts = QCalendar(QCalendar::System::Jalali).partsFromDate(date);
  if (!parts.isValid()) return std::nullopt;
  return JalaliDate{parts.year, parts.month, parts.day};
}

DateTime DateTime::fromQDateTime(const QDateTime& value) {
  // A value with a fixed offset counts as UTC and is converted; the other kinds become local time.
  const bool utc = value.timeSpec() == Qt::UTC || value.timeSpec() == Qt::OffsetFromUTC;
  QDateTime v = utc ? value.toUTC() : value.toLocalTime();
  QDate d = v.date();
  QTime t = v.time();
  return DateTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), 0, utc};
}

QDateTime DateTime::toQDateTime() const {
  QDate d(year, month, day);
  QTime t(hour, minute, second, millisecond);
  if (isUtc) return QDateTime(d, t, Qt::UTC);
  return QDateTime(d, t, Qt::LocalTime);
}

std::string DateTime::toIso8601() const {
  char buf[64];
  const int absYear = year < 0 ? -year : year;
  char yearText[16];
  // Years beyond four digits get a sign and six digits, so 12024 is written "+012024", a form
  // parseIsoFields reads back.
  if (absYear <= 9999) {
    std::snprintf(yearText, sizeof yearText, "%s%04d", year < 0 ? "-" : "", absYear);
  } else {
    std::snprintf(yearText, sizeof yearText, "%s%06d", year < 0 ? "-" : "+", absYear);
  }
  std::snprintf(buf, sizeof buf, "%s-%02d-%02dT%02d:%02d:%02d.%03d", yearText, month, day, hour,
                minute, second, millisecond);
  std::string out(buf);
  if (microsecond != 0) {
    // Padded to three digits because it directly continues the milliseconds: 123 ms and 45 µs give
    // ".123045".
    std::snprintf(buf, sizeof buf, "%03d", microsecond);
    out += buf;
  }
  if (isUtc) out += 'Z';
  return out;
}

}  // namespace app

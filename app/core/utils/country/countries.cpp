/*
 * Turns the static country rows into Country objects on first use and searches them in table
 * order. Both lookups go through countries(), which fills the list once; it is not changed
 * afterwards, so the references handed out stay valid as long as the Countries object. Flags are
 * computed from the letters of the code alone, without the table.
 */
#include "app/core/utils/country/countries.h"

#include "app/core/utils/country/countries_data.h"

namespace app {

namespace {

Country fromRecord(const country_data::CountryRecord& r) {
  Country c;
  c.name = r.name;
  if (r.translationCount > 0) {
    std::map<std::string, std::string> names;
    for (int i = 0; i < r.translationCount; ++i) {
      // All rows share one translation table; firstTranslation is where this row's run starts.
      const auto& t = country_data::kCountryTranslations[r.firstTranslation + i];
      names.emplace(t.language, t.name);
    }
    c.translations = std::move(names);
  }
  c.alpha2Code = r.alpha2Code;
  c.alpha3Code = r.alpha3Code;
  // Without coordinates both fields stay unset, so a missing position differs from a real 0.
  if (r.hasLatLng) {
    c.latitude = r.latitude;
    c.longitude = r.longitude;
  }
  return c;
}

// Writes one code point as one to four UTF-8 bytes, the lead byte telling how many: 0x1F1E6
// becomes F0 9F 87 A6.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

const std::vector<Country>& Countries::countries() {
  if (countries_.empty()) {
    // Built aside and moved in when complete, so an exception midway leaves the list empty and the
    // next call starts afresh.
    std::vector<Country> built;
    built.reserve(country_data::kCountryRecords.size());
    for (const auto& record : country_data::kCountryRecords) built.push_back(fromRecord(record));
    countries_ = std::move(built);
    ++buildCount_;
  }
  return countries_;
}

const Country& Countries::byAlpha3Code(std::string_view code) {
  const auto& list = countries();
  for (const Country& c : list) {
    if (c.alpha3Code && *c.alpha3Code == code) return c;
  }
  return list.back();
}

const Country& Countries::byCode(std::string_view code) {
  for (const Country& c : countries()) {
    if (c.alpha2Code && *c.alpha2Code == code) return c;
  }
  throw NoSuchCountry("no country with the code \"" + std::string(code) + "\"");
}

std::string getFlagByCountryCode(std::string_view code) {
  std::string out;
  for (char ch : code) {
    char upper = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    if (upper >= 'A' && upper <= 'Z') {
      // The offset takes 'A' (65) to 127462, which is U+1F1E6, and the other letters follow in
      // order; "de" and "DE" give the same flag.
      appendUtf8(out, static_cast<char32_t>(upper) + 127397);
    } else {
      out += upper;
    }
  }
  return out;
}

}  // namespace app

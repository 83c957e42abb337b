#pragma once

#include <span>

namespace app::country_data {

struct CountryTranslation {
  const char* language;
  const char* name;
};

// One row of the built-in table; its translations are kCountryTranslations[first, first+count).
struct CountryRecord {
  const char* alpha2Code;
  const char* alpha3Code;
  const char* name;
  bool hasLatLng;
  double latitude;
  double longitude;
  int firstTranslation;
  int translationCount;
};

// The 249 rows in their fixed order; the last is the pseudo-country "Other" (XX, XXX).
extern const std::span<const CountryRecord> kCountryRecords;
extern const std::span<const CountryTranslation> kCountryTranslations;

}  // namespace app::country_data

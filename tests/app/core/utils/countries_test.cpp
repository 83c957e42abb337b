/*
 * Checks the built-in country table and the lookups over it. One test walks every row for rules
 * that must hold across the table, another pins chosen rows, and the rest cover the two lookups,
 * which treat an unknown code differently: the three-letter one falls back to the "Other" row, the
 * two-letter one throws. The table is built at the first lookup and its records are handed out by
 * reference.
 */
#include "app/core/utils/country/countries.h"

#include <gtest/gtest.h>

#include <set>

#include "app/core/context.h"

namespace app {
namespace {

// GoogleTest makes a new fixture for each test, so each starts with its own Context; the build
// count test relies on this to see 0 at first.
class CountriesTest : public ::testing::Test {
 protected:
  Context context;
  // Must stay below context, since members are initialised in order of declaration.
  Countries& countries = context.get<Countries>();
};

TEST_F(CountriesTest, TableInvariants) {
  const auto& list = countries.countries();
  ASSERT_EQ(list.size(), 249u);
  EXPECT_EQ(list.front().alpha2Code, "AF");
  EXPECT_EQ(list.back().alpha2Code, "XX");
  std::set<std::string> alpha2, alpha3;
  for (const Country& c : list) {
    ASSERT_TRUE(c.alpha2Code && c.alpha3Code && c.name);
    EXPECT_EQ(c.alpha2Code->size(), 2u);
    for (char ch : *c.alpha2Code) {
      EXPECT_TRUE(ch >= 'A' && ch <= 'Z') << *c.alpha2Code;
    }
    EXPECT_EQ(c.alpha3Code->size(), 3u);
    EXPECT_TRUE(alpha2.insert(*c.alpha2Code).second) << "twice: " << *c.alpha2Code;
    EXPECT_TRUE(alpha3.insert(*c.alpha3Code).second) << "twice: " << *c.alpha3Code;
    ASSERT_TRUE(c.translations) << *c.alpha2Code;
    EXPECT_TRUE(c.translations->count("fa")) << *c.alpha2Code;
    for (const char* absent : {"en", "zh", "tr"}) {
      EXPECT_FALSE(c.translations->count(absent)) << *c.alpha2Code << " has " << absent;
    }
    EXPECT_EQ(c.latitude.has_value(), c.longitude.has_value());
    // UM is the one row without coordinates; a row has both or neither.
    EXPECT_EQ(c.latitude.has_value(), *c.alpha2Code != "UM") << *c.alpha2Code;
    if (c.latitude) {
      EXPECT_LE(std::abs(*c.latitude), 90.0);
      EXPECT_LE(std::abs(*c.longitude), 180.0);
    }
    const auto n = c.translations->size();
    // Rows whose number of translations is not held to 12, such as XK with 7 and AF with 13. A row
    // outside both sets that gains or loses a language fails here.
    const std::set<std::string> shorter{"BJ", "VI", "IR", "BQ", "CW", "SX", "XK"};
    const std::set<std::string> longer{"AF", "AL", "DZ", "AS", "AD", "KY", "MF", "GS"};
    if (!shorter.count(*c.alpha2Code) && !longer.count(*c.alpha2Code)) {
      EXPECT_EQ(n, 12u) << *c.alpha2Code;
    }
  }
}

TEST_F(CountriesTest, GivenRows) {
  const Country& af = countries.byCode("AF");
  EXPECT_EQ(af.latitude, 33.0);
  EXPECT_EQ(af.longitude, 65.0);
  EXPECT_EQ(af.translations->at("ja"), "アフガニスタン");
  EXPECT_EQ(af.translations->at("pl"), "Afganistan");
  EXPECT_EQ(af.translations->size(), 13u);

  const Country& ir = countries.byAlpha3Code("IRN");
  EXPECT_EQ(ir.name, "Iran (Islamic Republic of)");
  EXPECT_EQ(ir.translations->at("fa"), "ایران");
  EXPECT_FALSE(ir.translations->count("it"));

  const Country& us = countries.byAlpha3Code("USA");
  EXPECT_EQ(us.name, "USA");
  EXPECT_EQ(us.translations->at("fa"), "آمریکا");
  EXPECT_EQ(us.latitude, 38.0);

  const Country& xk = countries.byAlpha3Code("KOS");
  EXPECT_EQ(xk.alpha2Code, "XK");
  EXPECT_EQ(xk.latitude, 42.666667);
  std::set<std::string> keys;
  for (const auto& [k, v] : *xk.translations) keys.insert(k);
  EXPECT_EQ(keys, (std::set<std::string>{"br", "es", "fa", "hr", "pt", "hu", "ar"}));

  const Country& other = countries.byCode("XX");
  EXPECT_EQ(other.name, "Other");
  EXPECT_EQ(other.alpha3Code, "XXX");
  EXPECT_EQ(other.latitude, -20.0);
  EXPECT_EQ(other.longitude, 30.0);
  EXPECT_EQ(other.translations->at("fa"), "دیگر");
  EXPECT_EQ(other.translations->at("de"), "Other");
}

TEST_F(CountriesTest, Alpha3LookupFallsBackToOther) {
  // Codes are matched exactly, so lower case and the two-letter "IR" miss and fall back; "XXX" is
  // the code of the "Other" row itself.
  for (const char* code : {"irn", "", "ZZZ", "IR", "XXX"}) {
    EXPECT_EQ(countries.byAlpha3Code(code).alpha2Code, "XX") << code;
  }
  const Country& um = countries.byAlpha3Code("UMI");
  EXPECT_EQ(um.alpha2Code, "UM");
  EXPECT_FALSE(um.latitude);
  EXPECT_FALSE(um.longitude);
}

TEST_F(CountriesTest, Alpha2LookupIsStrict) {
  EXPECT_EQ(countries.byCode("DE").alpha3Code, "DEU");
  EXPECT_EQ(countries.byCode("US").name, "USA");
  EXPECT_EQ(countries.byCode("XK").name, "Republic of Kosovo");
  EXPECT_EQ(countries.byCode("GB").alpha3Code, "GBR");
  EXPECT_FALSE(countries.byCode("UM").latitude);
  // Nothing is trimmed, changed in case or mapped from an alias: "UK" throws although "GB" is
  // found.
  for (const char* code : {"UK", "AX", "HK", "de", " DE", "DE ", "DEU", ""}) {
    EXPECT_THROW(countries.byCode(code), NoSuchCountry) << '"' << code << '"';
  }
}

TEST_F(CountriesTest, BuiltOnceAtFirstLookup) {
  EXPECT_EQ(countries.buildCount(), 0);
  // Even with a failed lookup first and lookups by both kinds of code after it, the count must end
  // at one.
  EXPECT_THROW(countries.byCode("UK"), NoSuchCountry);
  const Country* de = &countries.byCode("DE");
  countries.byAlpha3Code("IRN");
  EXPECT_EQ(&countries.byCode("DE"), de);  // the list's own record, not a copy
  EXPECT_EQ(countries.buildCount(), 1);
}

TEST(CountryFlag, RegionalIndicators) {
  // Each letter becomes U+1F1E6 plus its distance from A, so D, three on, ends in byte A9 and E in
  // AA. Lower case is accepted.
  EXPECT_EQ(getFlagByCountryCode("de"), "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
  EXPECT_EQ(getFlagByCountryCode("XX"), "\xF0\x9F\x87\xBD\xF0\x9F\x87\xBD");
}

}  // namespace
}  // namespace app

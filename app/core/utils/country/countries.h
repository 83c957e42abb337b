#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// One record of the built-in country table.
struct Country {
  std::optional<std::string> name;  // English name
  // Language code to name; none when the record has no translations. No record has "en", "zh"
  // or "tr" entries.
  std::optional<std::map<std::string, std::string>> translations;
  std::optional<std::string> alpha2Code;
  std::optional<std::string> alpha3Code;
  std::optional<double> latitude;
  std::optional<double> longitude;
};

// Raised by Countries::byCode when no record has the code.
class NoSuchCountry : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The built-in table of 249 countries and its lookups. Held by the Context; the records are built
// at the first lookup and then kept, unchanged, for the life of the object.
class Countries {
 public:
  // The first record whose alpha-3 code equals `code` exactly (case-sensitive); the last record,
  // "Other" (XX, XXX), when none does.
  const Country& byAlpha3Code(std::string_view code);
  // The first record whose alpha-2 code equals `code` exactly, with no trimming or case folding;
  // throws NoSuchCountry when none does.
  const Country& byCode(std::string_view code);

  const std::vector<Country>& countries();
  // How often the records were built (once, at the first lookup).
  int buildCount() const { return buildCount_; }

 private:
  std::vector<Country> countries_;
  int buildCount_ = 0;
};

// The flag of a two-letter code: each letter A-Z as its regional-indicator symbol, in UTF-8.
std::string getFlagByCountryCode(std::string_view code);

}  // namespace app

#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The translation tables: one JSON object of key to text per language, read from
// "assets/languages/<code>.json". A key missing from the current language's table is looked up
// in the fallback language's table, then shown as the key itself. Lives in the Context.
class Translations {
 public:
  // The supported languages, in their order.
  static const std::vector<std::string>& supportedLanguages();

  // The folder that holds "assets/languages"; the tables are read at load().
  void setAssetsFolder(std::string folder) { assetsFolder_ = std::move(folder); }
  const std::string& assetsFolder() const { return assetsFolder_; }
  // Reads the tables of the start and the fallback language (both lngToLocale()); a table that
  // cannot be read is empty.
  void load(const std::string& language, const std::string& fallbackLanguage);
  // Switches to another language (its table is read now).
  void setLanguage(const std::string& language);
  const std::string& language() const { return language_; }
  bool isRightToLeft() const { return language_ == "fa" || language_ == "ar"; }

  // The text of a key; "{}" placeholders take `args` in order, "{name}" ones the named values.
  std::string tr(std::string_view key, const std::vector<std::string>& args = {},
                 const std::map<std::string, std::string>& named = {}) const;
  QString qtr(std::string_view key, const std::vector<std::string>& args = {}) const {
    return QString::fromStdString(tr(key, args));
  }

  // A text in capitals as the current language writes them (Turkish "i" becomes "İ").
  QString upper(const QString& text) const;

  // The text of a key with a count, in the plural form the language gives that count: the
  // table holds "<key>.<category>" for each of the language's categories (pluralCategories).
  // "{count}" takes the count in the language's digits, "{}" takes `args` in order.
  std::string plural(std::string_view key, std::int64_t count,
                     const std::vector<std::string>& args = {}) const;

  // The table of one language from a JSON text: members whose value is a text. Bounded; a text
  // that is not one JSON object gives an empty table.
  static std::map<std::string, std::string, std::less<>> parseTable(std::string_view json);

 private:
  std::map<std::string, std::string, std::less<>> readTable(const std::string& language) const;

  std::string assetsFolder_;
  std::string language_ = "fa";
  std::string fallbackLanguage_ = "fa";
  std::map<std::string, std::string, std::less<>> table_;
  std::map<std::string, std::string, std::less<>> fallback_;
};

}  // namespace app

#include "app/view/l10n/translations.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cctype>
#include <regex>
#include <set>

#include "app/core/utils/languages.h"
#include "app/core/utils/plural_rules.h"
#include "tests/support/test_paths.h"

namespace app {
namespace {

class TranslationsTest : public ::testing::Test {
 protected:
  void write(const char* language, const QByteArray& json) {
    QDir(dir.path()).mkpath("assets/languages");
    QFile file(dir.path() + "/assets/languages/" + language + ".json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
  }
  QTemporaryDir dir;
  Translations t;
};

TEST_F(TranslationsTest, FallsBackToTheFallbackTableThenToTheKey) {
  write("fa", R"({"connect":"اتصال","hello":"سلام {}"})");
  write("en", R"({"connect":"Connect","onlyEnglish":"Only {} and {name}"})");
  t.setAssetsFolder(dir.path().toStdString());
  t.load("fa", "en");
  struct Case {
    const char* key;
    std::vector<std::string> args;
    std::map<std::string, std::string> named;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"connect", {}, {}, "اتصال"},
      {"hello", {"دنیا"}, {}, "سلام دنیا"},
      {"onlyEnglish", {"A"}, {{"name", "B"}}, "Only A and B"},
      {"onlyEnglish", {}, {}, "Only {} and {name}"},  // nothing to put in
      {"missingKey", {"x"}, {}, "missingKey"},
      // A value that holds a placeholder is not replaced again.
      {"onlyEnglish", {"{}", "z"}, {{"name", "{}"}}, "Only {} and {}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(t.tr(c.key, c.args, c.named), c.expected);
  }
}

TEST_F(TranslationsTest, TheStartLanguageIsItsOwnFallback) {
  write("fa", R"({"a":"الف"})");
  write("en", R"({"a":"A","b":"B"})");
  t.setAssetsFolder(dir.path().toStdString());
  t.load("fa", "fa");
  EXPECT_EQ(t.tr("a"), "الف");
  EXPECT_EQ(t.tr("b"), "b");
  EXPECT_TRUE(t.isRightToLeft());
  t.setLanguage("en");
  EXPECT_EQ(t.tr("b"), "B");
  EXPECT_FALSE(t.isRightToLeft());
}

TEST(TranslationTables, OnlyTextMembersOfOneObjectCount) {
  EXPECT_TRUE(Translations::parseTable("[1,2]").empty());
  EXPECT_TRUE(Translations::parseTable("not json").empty());
  const auto table = Translations::parseTable(R"({"a":"x","b":1,"c":{"d":"e"}})");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.at("a"), "x");
  const std::string deep(100000, '[');
  EXPECT_TRUE(Translations::parseTable(deep).empty());
}

TEST(LngToLocale, KnownLanguagesStayAndTheRestIsEnglish) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"fa", "fa"}, {"en", "en"}, {"ar", "ar"}, {"es", "es"}, {"zh", "zh"},
      {"tr", "tr"}, {"de", "en"}, {"", "en"},   {"FA", "en"}, {"fa ", "en"}};
  for (const auto& [stored, locale] : cases) {
    EXPECT_EQ(lngToLocale(stored), locale) << stored;
  }
}

// The CLDR plural categories of whole numbers in each language.
TEST(PluralRules, CategoriesOfWholeNumbers) {
  struct Case {
    const char* language;
    std::int64_t n;
    const char* category;
  };
  const Case cases[] = {
      {"ar", 0, "zero"},    {"ar", 1, "one"},   {"ar", 2, "two"},        {"ar", 3, "few"},
      {"ar", 10, "few"},    {"ar", 11, "many"}, {"ar", 99, "many"},      {"ar", 100, "other"},
      {"ar", 102, "other"}, {"ar", 103, "few"}, {"ar", 111, "many"},     {"fa", 0, "one"},
      {"fa", 1, "one"},     {"fa", 2, "other"}, {"en", 0, "other"},      {"en", 1, "one"},
      {"en", 2, "other"},   {"tr", 1, "one"},   {"tr", 5, "other"},      {"zh", 1, "other"},
      {"es", 1, "one"},     {"es", 2, "other"}, {"es", 1000000, "many"}, {"es", 0, "other"},
      {"de", 1, "one"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pluralCategory(c.language, c.n), c.category) << c.language << " " << c.n;
}

// Texts with a count read as each language says them, from the shipped tables; capitals follow
// the language.
TEST(ShippedTables, CountsAndCapitalsInEachLanguage) {
  Translations t;
  t.setAssetsFolder(test_support::sourcePath("app"));
  struct Case {
    const char* language;
    const char* key;
    std::int64_t count;
    std::vector<std::string> args;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"en", "planTabBarTitle", 1, {}, "1 user"},
      {"en", "planTabBarTitle", 2, {}, "2 users"},
      {"ar", "planTabBarTitle", 2, {}, "مستخدمان"},
      {"ar", "planTabBarTitle", 3, {}, "٣ مستخدمين"},
      {"ar", "planTabBarTitle", 11, {}, "١١ مستخدمًا"},
      {"fa", "planTabBarTitle", 2, {}, "۲ کاربره"},
      {"en", "daysLeftOfTotal", 30, {"20"}, "20 of 30 days"},
      {"es", "daysLeftOfTotal", 30, {"20"}, "20 de 30 días"},
      {"ar", "daysLeftOfTotal", 30, {"٢٠"}, "٢٠ من ٣٠ يومًا"},
      {"zh", "lastUpdatedHoursAgo", 6, {}, "上次更新于6小时前"},
      {"ar", "lastUpdatedHoursAgo", 6, {}, "آخر تحديث منذ ٦ ساعات"},
      {"ar", "lastUpdatedDaysAgo", 2, {}, "آخر تحديث منذ يومين"},
      {"en", "lastUpdatedWeeksAgo", 1, {}, "Last updated 1 week ago"},
  };
  for (const auto& c : cases) {
    t.load(c.language, "en");
    EXPECT_EQ(t.plural(c.key, c.count, c.args), c.text) << c.language << " " << c.key;
  }
  t.load("tr", "en");
  EXPECT_EQ(t.upper(QStringLiteral("yeni")), QStringLiteral("YEN\u0130"));
  t.load("en", "en");
  EXPECT_EQ(t.upper(QStringLiteral("yeni")), QStringLiteral("YENI"));
}

// The tables the application ships, by language; a table that cannot be read is missing.
std::map<std::string, std::map<std::string, std::string, std::less<>>> shippedTables() {
  std::map<std::string, std::map<std::string, std::string, std::less<>>> tables;
  for (const auto& language : Translations::supportedLanguages()) {
    QFile file(QString::fromStdString(
        test_support::sourcePath("app/assets/languages/" + language + ".json")));
    if (file.open(QIODevice::ReadOnly))
      tables[language] = Translations::parseTable(file.readAll().toStdString());
  }
  return tables;
}

// The "{...}" holes of a text, in order of their names: what the text takes as arguments.
std::multiset<std::string> holesOf(const std::string& text) {
  std::multiset<std::string> holes;
  for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at + 1)) {
    const size_t close = text.find('}', at);
    if (close == std::string::npos) break;
    holes.insert(text.substr(at, close - at + 1));
  }
  return holes;
}

// A key of a text with a count ("daysLeftOfTotal.few") without its category, else the key.
std::string baseKey(const std::string& key) { return key.substr(0, key.find('.')); }
std::string categoryOf(const std::string& key) {
  const size_t dot = key.find('.');
  return dot == std::string::npos ? "" : key.substr(dot + 1);
}

// The English text a language's text stands for: the same key, or for a form of a text with a
// count, English's "other" form.
const std::string& englishOf(const std::map<std::string, std::string, std::less<>>& en,
                             const std::string& key) {
  const auto it = en.find(key);
  return it != en.end() ? it->second : en.at(baseKey(key) + ".other");
}

// Every table the application ships holds the same keys, a text with a count in exactly the
// plural forms its language has, and each text keeps the "{}" holes of the English text. A
// form may leave the count out only where the language names the number in words ("one",
// "two", "zero"); the others show it.
TEST(ShippedTables, SixLanguagesWithTheSameKeys) {
  const auto tables = shippedTables();
  ASSERT_EQ(tables.size(), Translations::supportedLanguages().size());
  const auto& en = tables.at("en");
  EXPECT_GT(en.size(), 100u);
  std::set<std::string> bases;
  for (const auto& [key, text] : en) bases.insert(baseKey(key));
  const auto withoutCount = [](std::multiset<std::string> holes) {
    holes.erase("{count}");
    return holes;
  };
  for (const auto& [language, table] : tables) {
    SCOPED_TRACE(language);
    std::set<std::string> tableBases;
    for (const auto& [key, text] : table) tableBases.insert(baseKey(key));
    EXPECT_EQ(tableBases, bases);
    for (const std::string& base : bases) {
      if (!en.count(base + ".other")) {
        auto it = table.find(base);
        ASSERT_NE(it, table.end()) << base;
        EXPECT_EQ(holesOf(it->second), holesOf(en.at(base))) << base << ": " << it->second;
        continue;
      }
      std::set<std::string> forms;
      for (const auto& [key, text] : table)
        if (baseKey(key) == base) forms.insert(categoryOf(key));
      std::set<std::string> wanted;
      for (std::string_view category : pluralCategories(language)) wanted.emplace(category);
      EXPECT_EQ(forms, wanted) << base;
      for (const std::string& form : forms) {
        const std::string& text = table.at(base + "." + form);
        EXPECT_EQ(withoutCount(holesOf(text)), withoutCount(holesOf(en.at(base + ".other"))))
            << base << "." << form << ": " << text;
        const bool namesTheNumber = form == "one" || form == "two" || form == "zero";
        EXPECT_TRUE(namesTheNumber || holesOf(text).count("{count}"))
            << base << "." << form << ": " << text;
      }
    }
  }
  for (const char* key : {"connect", "disconnect", "connectedToStr", "emailOrPassInvalid",
                          "successRefresh", "failedRefresh", "hotspotShareActiveTxt"})
    EXPECT_TRUE(en.count(key)) << key;
}

// The shipped tables hold real words: no text is its key split at the capitals where that is
// no wording of its own ("About des"), no table but the English one holds English in place of
// its language (brand names aside), and the Persian and Arabic texts are written right to left.
TEST(ShippedTables, RealWordsInEveryLanguage) {
  const auto tables = shippedTables();
  ASSERT_EQ(tables.size(), Translations::supportedLanguages().size());
  // "aboutDes" -> "about des"
  const auto keyWords = [](const std::string& key) {
    std::string out;
    for (char c : key) {
      if (std::isupper(static_cast<unsigned char>(c)) && !out.empty() && out.back() != ' ')
        out += ' ';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
  };
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::set<std::string> brands = {"telg", "wapp", "proxy"};
  // Unit symbols that other languages written in Latin letters, and Chinese, write as English.
  const std::set<std::string> symbols = {"unitKB",  "unitMB",   "unitGB",   "unitB",
                                         "unitBps", "unitKBps", "unitMBps", "pingMs"};
  const auto& en = tables.at("en");
  for (const auto& [key, text] : en) {
    if (!categoryOf(key).empty()) continue;
    // A key of abbreviations or of words that are no sentence of their own gives itself away.
    const std::string split = keyWords(key);
    const bool fragment = split.find(" des") != std::string::npos ||
                          split.find(" txt") != std::string::npos ||
                          split.find(" title") != std::string::npos ||
                          split.rfind("home ", 0) == 0 || split.rfind("drawer ", 0) == 0;
    if (fragment) {
      EXPECT_NE(lower(text), split) << key;
    }
  }
  for (const auto& [language, table] : tables) {
    if (language == "en") continue;
    SCOPED_TRACE(language);
    for (const auto& [key, text] : table) {
      if (brands.count(key)) continue;
      if (symbols.count(key) && language != "fa" && language != "ar") continue;
      EXPECT_NE(text, englishOf(en, key)) << key << " holds English";
      if (language == "fa" || language == "ar") {
        const QString q = QString::fromStdString(text);
        bool rightToLeft = q.isRightToLeft();
        if (!rightToLeft)
          for (QChar c : q)
            if (c.direction() == QChar::DirAL || c.direction() == QChar::DirR) rightToLeft = true;
        EXPECT_TRUE(rightToLeft || text == "/") << key << ": " << text;
      }
    }
  }
}

// The keys the program's code names: the text literals in the first argument of each call that
// looks a text up ("tr.qtr(x ? \"tunnel\" : \"proxy\")" names both); a key joined from parts
// is left out.
std::map<std::string, std::string> keysTheCodeUses() {
  static const std::regex call(
      R"(\b(qtr|tr|trKey|translate|translateWithArgument|sheetTitle|credentialRow|plural|translatePlural)\s*\()");
  static const std::regex literal(R"re("([A-Za-z][A-Za-z0-9_]*)")re");
  std::map<std::string, std::string> keys;  // key -> a file that uses it
  QDirIterator files(QString::fromStdString(test_support::sourcePath("app")), {"*.cpp", "*.h"},
                     QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const std::string code = file.readAll().toStdString();
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call);
         it != std::sregex_iterator(); ++it) {
      // The first argument: up to the comma or the parenthesis that closes it.
      size_t at = static_cast<size_t>(it->position() + it->length());
      int depth = 0;
      size_t end = at;
      for (; end < code.size(); ++end) {
        const char c = code[end];
        if (c == '"') {
          end = code.find('"', end + 1);
          if (end == std::string::npos) break;
        } else if (c == '(') {
          ++depth;
        } else if (c == ')' || c == ',') {
          if (depth == 0) break;
          if (c == ')') --depth;
        }
      }
      if (end == std::string::npos) continue;
      const std::string argument = code.substr(at, end - at);
      // A key made by joining texts ("st" + mode) cannot be read here.
      if (argument.find('+') != std::string::npos) continue;
      for (auto l = std::sregex_iterator(argument.begin(), argument.end(), literal);
           l != std::sregex_iterator(); ++l)
        keys.emplace((*l)[1].str(), path.toStdString());
    }
  }
  return keys;
}

// Every key the code looks up is in every table, so no screen shows a key in place of a text.
TEST(ShippedTables, HoldEveryKeyTheCodeUses) {
  const auto tables = shippedTables();
  ASSERT_EQ(tables.size(), Translations::supportedLanguages().size());
  const auto keys = keysTheCodeUses();
  // A sample of lookups of each kind: a plain one, a ternary, one through a helper.
  for (const char* key : {"settingsTitle", "tunnel", "proxy", "settingsAppLanguage"})
    EXPECT_TRUE(keys.count(key)) << key;
  for (const auto& [language, table] : tables) {
    SCOPED_TRACE(language);
    for (const auto& [key, file] : keys)
      EXPECT_TRUE(table.count(key) || table.count(key + ".other")) << key << " (" << file << ")";
  }
}

}  // namespace
}  // namespace app

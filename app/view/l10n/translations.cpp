/*
 * Reads the JSON tables of a current and a fallback language and turns keys into shown text. The
 * assets folder must be set before load(), which reads both tables into memory; lookups then touch
 * no file. plural() only picks the key to use and leaves lookup and filling in to tr(), so both
 * share one search order.
 */
#include "app/view/l10n/translations.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include "app/core/utils/json_limits.h"
#include "app/core/utils/number_text.h"
#include "app/core/utils/plural_rules.h"

namespace app {

namespace {

// A translation table is small; anything larger is not one.
constexpr qint64 kMaxTableBytes = 4 * 1024 * 1024;

}  // namespace

const std::vector<std::string>& Translations::supportedLanguages() {
  static const std::vector<std::string> languages = {"fa", "en", "tr", "ar", "zh", "es"};
  return languages;
}

std::map<std::string, std::string, std::less<>> Translations::parseTable(std::string_view json) {
  std::map<std::string, std::string, std::less<>> table;
  auto document = json::parseBounded(json);
  if (!document || !document->is_object()) return table;
  for (const auto& [key, value] : document->items()) {
    // A member with another kind of value is left out, and the rest of the table still counts.
    if (value.is_string()) table.emplace(key, value.get<std::string>());
  }
  return table;
}

std::map<std::string, std::string, std::less<>> Translations::readTable(
    const std::string& language) const {
  QFile file(
      QDir(QString::fromStdString(assetsFolder_))
          .filePath(
              QStringLiteral("assets/languages/%1.json").arg(QString::fromStdString(language))));
  // The read has its own cap, so a file that grows after the size check still yields at most 4
  // MiB.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTableBytes) return {};
  const QByteArray bytes = file.read(kMaxTableBytes);
  return parseTable(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void Translations::load(const std::string& language, const std::string& fallbackLanguage) {
  language_ = language;
  fallbackLanguage_ = fallbackLanguage;
  table_ = readTable(language_);
  fallback_ = fallbackLanguage_ == language_ ? table_ : readTable(fallbackLanguage_);
}

// The fallback table stays as load() read it, so when the new table cannot be read, texts come
// from the fallback.
void Translations::setLanguage(const std::string& language) {
  language_ = language;
  table_ = readTable(language_);
}

std::string Translations::tr(std::string_view key, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& named) const {
  std::string text;
  if (auto it = table_.find(key); it != table_.end()) {
    text = it->second;
  } else if (auto fb = fallback_.find(key); fb != fallback_.end()) {
    text = fb->second;
  } else {
    text = std::string(key);
  }
  // One pass, so a value that holds "{}" is not replaced again.
  std::string out;
  out.reserve(text.size());
  size_t next = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      const size_t close = text.find('}', i);
      if (close != std::string::npos) {
        const std::string name = text.substr(i + 1, close - i - 1);
        // An empty pair of braces beyond the last argument stays as written: "{} of {}" with the
        // single argument 3 gives "3 of {}".
        if (name.empty() && next < args.size()) {
          out += args[next++];
          i = close;
          continue;
        }
        if (auto it = named.find(name); !name.empty() && it != named.end()) {
          out += it->second;
          i = close;
          continue;
        }
      }
    }
    // An unknown name or an unclosed brace also ends up here and is copied character by character.
    out += text[i];
  }
  return out;
}

QString Translations::upper(const QString& text) const {
  return QLocale(QString::fromStdString(language_)).toUpper(text);
}

std::string Translations::plural(std::string_view key, std::int64_t count,
                                 const std::vector<std::string>& args) const {
  const std::string base(key);
  std::string form = base + "." + std::string(pluralCategory(language_, count));
  // The current language's ".other" is preferred to an exact form in the fallback language, which
  // keeps the text in one language. The fallback's category is worked out separately, since two
  // languages can put the same count into different categories.
  if (!table_.count(form)) {
    const std::string fallbackForm =
        base + "." + std::string(pluralCategory(fallbackLanguage_, count));
    if (table_.count(base + ".other"))
      form = base + ".other";
    else if (fallback_.count(fallbackForm))
      form = fallbackForm;
    else if (fallback_.count(base + ".other"))
      form = base + ".other";
    else
      form = base;
  }
  // The count goes in by name, so it uses up none of the positional arguments.
  return tr(form, args, {{"count", localNumber(std::to_string(count), language_)}});
}

}  // namespace app

/*
 * The two ForLanguage functions add direction characters only for fa and ar, while isolateNameRuns
 * works the same whatever the language.
 */
#include "app/view/l10n/bidi_text.h"

#include <QString>
#include <QStringList>

namespace app {

std::string isolateNameRuns(const std::string& text) {
  const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), joiner(QChar(0x00A0));
  QStringList out, run;
  const auto flush = [&] {
    if (!run.isEmpty()) out << fsi + run.join(joiner) + pdi;
    run.clear();
  };
  // Doubled spaces give empty words, which are dropped without ending a run. ":de FRANKFURT 2"
  // comes out as the tag, a space, then FRANKFURT and 2 joined inside one isolate.
  for (const QString& word : QString::fromStdString(text).split(QLatin1Char(' '))) {
    if (word.startsWith(QLatin1Char(':'))) {
      flush();
      out << word;
    } else if (!word.isEmpty()) {
      run << word;
    }
  }
  // A run that reaches the end has no tag after it to close it.
  flush();
  return out.join(QLatin1Char(' ')).toStdString();
}

std::string nameForLanguage(const std::string& name, const std::string& language) {
  return language == "fa" || language == "ar" ? isolateNameRuns(name) : name;
}

std::string lineForLanguage(const std::string& line, const std::string& language) {
  return language == "fa" || language == "ar" ? "\u200F" + line : line;
}

bool justifiesParagraphs(const std::string& language) {
  return language != "fa" && language != "ar" && language != "zh";
}

}  // namespace app

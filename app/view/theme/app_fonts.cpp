/*
 * Chooses the font family names by the direction of the stored language, scales sizes through
 * ScreenUtil, and registers substitutes for the names with Qt. The names are cached but the sizes
 * are not, so a language change needs toggleFonts while a new window size does not.
 */
#include "app/view/theme/app_fonts.h"

#include <QFont>
#include <QStringList>

#include "app/core/context.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/view/theme/screen_util.h"

namespace app {

AppFonts::Families AppFonts::familiesFor(bool rightToLeft) {
  if (rightToLeft) return {"shabnam", "shabnam", "shabnam", "shabnam", "shabnam"};
  return {"nunito_regular", "nunito_regular", "nunito_extra", "nunito_bold", "sora_regular"};
}

const AppFonts::Families& AppFonts::families() {
  if (!families_) families_ = familiesFor(isLanguageRTL(context_));
  return *families_;
}

// Assigns into the set that families() returned, so references held from it show the new names.
void AppFonts::toggleFonts() { families_ = familiesFor(isLanguageRTL(context_)); }

double AppFonts::size(double designSize) const { return context_.get<ScreenUtil>().sp(designSize); }

void installFontSubstitutions() {
  const QStringList arabic = {QStringLiteral("Noto Naskh Arabic"),
                              QStringLiteral("Noto Sans Arabic"), QStringLiteral("DejaVu Sans")};
  const QStringList latin = {QStringLiteral("Open Sans"), QStringLiteral("DejaVu Sans"),
                             QStringLiteral("WenQuanYi Micro Hei")};
  QFont::insertSubstitutions(QStringLiteral("shabnam"), arabic);
  for (const char* name : {"nunito_regular", "nunito_extra", "nunito_bold"})
    QFont::insertSubstitutions(QString::fromLatin1(name), latin);
  // Sora comes first, with the Latin list behind it for a system without Sora.
  QFont::insertSubstitutions(QStringLiteral("sora_regular"),
                             QStringList{QStringLiteral("Sora")} + latin);
}

}  // namespace app

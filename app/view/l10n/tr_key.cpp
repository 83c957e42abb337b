/*
 * Both overloads ask the Context for its Translations at each call, so the language set then
 * decides the text.
 */
#include "app/view/l10n/tr_key.h"

#include "app/core/context.h"
#include "app/view/l10n/translations.h"

namespace app {

QString trKey(Context& context, const char* key) { return context.get<Translations>().qtr(key); }
QString trKey(Context& context, const std::string& key) {
  return context.get<Translations>().qtr(key);
}

}  // namespace app

// The selected server as the connection reads it, and its country label.
#include "app/logic/controllers/selected_server.h"

#include "app/core/context.h"
#include "app/core/utils/country/countries.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/stored_settings_helpers.h"

namespace app {

// Works out the country name shown for a server, going from the most specific source to the most
// general. The lookup tries the stored language and then "en", and accepts only non-empty strings,
// so a blank or non-text entry is passed over instead of being shown.
std::optional<std::string> translatedCountryName(Context& ctx, const Json& translations) {
  if (!translations.is_object()) return std::nullopt;
  for (const std::string& code : {ctx.get<SharedStore>().getLanguage(), std::string("en")}) {
    const auto entry = translations.find(code);
    if (entry != translations.end() && entry->is_string() &&
        !entry->get_ref<const std::string&>().empty())
      return entry->get<std::string>();
  }
  return std::nullopt;
}

std::string countryLabelOf(Context& ctx, const std::optional<VpnService>& server) {
  if (!server) return "";
  if (server->countryNameTranslations) {
    if (auto name = translatedCountryName(ctx, server->countryNameTranslations->value()))
      return *name;
  }
  const Country& country = getVpnServiceCountry(ctx, server->code);
  const std::string language = ctx.get<SharedStore>().getLanguage();
  // English skips the list's translations because `country.name` below serves as the English name.
  // For any other language a missing or empty entry falls through to that same name, and to
  // "Other" when the country has none.
  if (language != "en" && country.translations) {
    const auto it = country.translations->find(language);
    if (it != country.translations->end() && !it->second.empty()) return it->second;
  }
  // A record without an entry for the language shows its English name.
  return country.name.value_or("Other");
}

}  // namespace app

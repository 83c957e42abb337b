/*
 * Joins core helpers that take plain values to the values kept in the Context: each reading helper
 * fetches the stored setting at the moment of the call and passes it on, so a changed language or
 * country shows at the next call. The two setters log the flag and hand it to ProcessValues.
 */
#include "app/data/storage/stored_settings_helpers.h"

#include <QDebug>

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/country/countries.h"
#include "app/core/utils/languages.h"
#include "app/core/utils/last_update_text.h"
#include "app/core/utils/number_text.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"

namespace app {

bool isLanguageRTL(Context& context) {
  // The argument's type picks the core overload, so this is not a recursive call.
  return isLanguageRTL(context.get<SharedStore>().getLanguage());
}

std::string lngToLocale(Context& context) {
  return lngToLocale(context.get<SharedStore>().getLanguage());
}

std::optional<std::string> generateLastUpdateServersText(Context& context) {
  // The current time comes from the Context's Scheduler, so replacing that also controls this
  // text.
  return generateLastUpdateServersText(context.get<SharedStore>().getLastUpdateServers(),
                                       context.get<Scheduler>().now(), context.get<UtilServices>());
}

const Country& getVpnServiceCountry(Context& context, const std::optional<std::string>& code) {
  // Only an absent code falls back to the stored country; a present but empty one is looked up as
  // it is.
  const std::string key = code ? *code : context.get<SharedStore>().getSelectedCountry();
  return context.get<Countries>().byAlpha3Code(key);
}

std::string toSpecificLanguage(Context& context, std::string_view text) {
  return toSpecificLanguage(text, context.get<SharedStore>().getLanguage());
}

void setIsConnectedToForceVpn(Context& context, bool value) {
  qInfo().noquote() << (value ? "isForceVPN: true" : "isForceVPN: false");
  context.get<ProcessValues>().setIsConnectedToForceVpn(value);
}

void setIsConnectedNormalVpn(Context& context, bool value) {
  qInfo().noquote() << (value ? "isNormalVPN: true" : "isNormalVPN: false");
  context.get<ProcessValues>().setIsConnectedNormalVpn(value);
}

}  // namespace app

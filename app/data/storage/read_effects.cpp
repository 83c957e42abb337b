/*
 * Seeds a model read from the live dashboard values and afterwards replays what the read noted
 * onto the shared objects.
 */
#include "app/data/storage/read_effects.h"

#include "app/core/context.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/storage/shared_store.h"

namespace app {

ModelReading modelReading(const Context& context) {
  ModelReading reading;
  if (const auto* values = context.find<DashboardValues>())
    reading.usernameEmpty = values->usernameEmpty;
  return reading;
}

void applyReadEffects(Context& context, const ReadEffects& effects) {
  auto& values = context.get<DashboardValues>();
  // The flag is only ever raised here; a read that did not note it leaves the old value.
  if (effects.usernameEmpty) values.usernameEmpty = true;
  if (effects.v2rayPingTestLink) values.v2rayPingTestLink = *effects.v2rayPingTestLink;
  if (!effects.appNames.empty()) values.currentAppName = effects.appNames.back();
  if (const auto& preCache = context.get<ImagePreCache>().preCache) {
    for (const std::string& url : effects.preCacheImages) preCache(url);
  }
  if (auto* crashReporter = context.find<CrashReporterUser>()) {
    for (const CrashReportUser& user : effects.crashUsers)
      crashReporter->setUser(user.id, user.username);
  }
  auto& store = context.get<SharedStore>();
  // Names are stored in turn, so the last one stays: for "A" then "B" the store ends with "B",
  // matching currentAppName above.
  for (const std::string& name : effects.appNames) store.setAppName(name);
  if (effects.sendTrafficMinutes) store.setSendTrafficTime(*effects.sendTrafficMinutes);
}

}  // namespace app

/*
 * Builds the environment that models are read with out of objects held by the Context, and passes
 * what the default hooks hear on to the settings store or to a callback.
 */
#include "app/data/storage/stored_model_env.h"

#include "app/core/context.h"
#include "app/data/storage/shared_store.h"

namespace app {

ModelEnv modelEnv(Context& context) {
  DashboardHooks* hooks = context.find<DashboardHooks>();
  // Only reached when no DashboardHooks was placed, so a placed one wins over the default.
  if (!hooks) hooks = &context.get<StoreDashboardHooks>();
  CrashReporterUser* crash = context.find<CrashReporterUser>();
  if (!crash) crash = &context.get<NoCrashReporterUser>();
  return ModelEnv{context.get<DashboardValues>(), *hooks, *crash};
}

void StoreDashboardHooks::setAppName(const std::string& name) {
  context_.get<SharedStore>().setAppName(name);
}

void StoreDashboardHooks::setSendTrafficTime(std::int64_t minutes) {
  context_.get<SharedStore>().setSendTrafficTime(minutes);
}

void StoreDashboardHooks::preCacheImage(const std::string& url) {
  // Calling an empty std::function throws, so the URL is dropped while no callback is set.
  if (preCache) preCache(url);
}

}  // namespace app

/*
 * Gathers references to the context's session values, hooks and crash reporter, falling back to
 * the do-nothing classes where find() returns null.
 */
#include "app/data/models/model_env.h"

#include "app/core/context.h"

namespace app {

ModelEnv modelEnv(Context& context) {
  DashboardHooks* hooks = context.find<DashboardHooks>();
  if (!hooks) hooks = &context.get<NoDashboardHooks>();
  CrashReporterUser* crash = context.find<CrashReporterUser>();
  if (!crash) crash = &context.get<NoCrashReporterUser>();
  return ModelEnv{context.get<SessionValues>(), *hooks, *crash};
}

}  // namespace app

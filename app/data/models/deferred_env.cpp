/*
 * Carries the effects of a finished read over to the real environment: first the values the read
 * changed, then the recorded calls in order.
 */
#include "app/data/models/deferred_env.h"

namespace app {

// The record is kept, so a second apply would make every call again.
void DeferredModelEnv::apply(ModelEnv& real) const {
  // Each value as the read left it, where the read set it.
  if (values_.usernameEmpty != start_.usernameEmpty) real.values.usernameEmpty = values_.usernameEmpty;
  if (values_.v2rayPingTestLink != start_.v2rayPingTestLink)
    real.values.v2rayPingTestLink = values_.v2rayPingTestLink;
  if (values_.currentAppName != start_.currentAppName)
    real.values.currentAppName = values_.currentAppName;
  for (const Call& call : calls_) {
    if (const auto* c = std::get_if<AppName>(&call)) {
      real.hooks.setAppName(c->name);
    } else if (const auto* c = std::get_if<SendTrafficTime>(&call)) {
      real.hooks.setSendTrafficTime(c->minutes);
    } else if (const auto* c = std::get_if<PreCache>(&call)) {
      real.hooks.preCacheImage(c->url);
    } else if (const auto* c = std::get_if<User>(&call)) {
      real.crashReporter.setUser(c->id, c->username);
    } else {
      // ClearUser is the one alternative left; a new kind of Call needs its own branch above, or
      // it would clear the user.
      real.crashReporter.clearUser();
    }
  }
}

}  // namespace app

#pragma once

#include <chrono>
#include <string>

namespace app {

class Context;

// Where the start-up goes from the splash screen.
enum class StartRoute {
  signIn,                   // no session: open sign-in
  fetchThenHome,            // session, stale cache: the fetch opens home when it succeeds
  homeWithBackgroundFetch,  // session, cached dashboard: home now, refreshed quietly
  homeWithLoadingFetch,     // session, no cached dashboard: home now, refreshed under the mask
};

StartRoute decideStartRoute(bool userLoggedIn, bool cacheVersionCurrent, bool dashboardCached);

// How long the first build waits before deciding by itself: longer while a description is
// there to be read.
std::chrono::milliseconds autoDecisionDelay(const std::string& appDescription);

// The start-up decision: the tray menu and the clean-up of leftover helpers are started (not
// awaited), then the stored session, cache version and the dashboard the controller holds (the
// cached one, once its read has ended) choose the route.
void runStartDecision(Context& ctx);

}  // namespace app

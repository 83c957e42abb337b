#include "app/view/screens/splash/splash_screen_state.h"

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/account_controller.h"
#include "app/view/screens/splash/splash_decision.h"
#include "app/view/shell/system_tray.h"

namespace app {

namespace {

using namespace std::chrono_literals;

constexpr auto kClearCacheButtonAfter = 13s;

}  // namespace

SplashScreenState::SplashScreenState(Context& ctx, QWidget* screen)
    : ctx_(ctx), screen_(screen), fontWarmUp_(ctx, nullptr) {
  clearCacheTimer_ = ctx_.get<Scheduler>().callAfter(kClearCacheButtonAfter, [this] {
    showClearCacheButton_ = true;
    emit changed();
  });
}

SplashScreenState::~SplashScreenState() {
  clearCacheTimer_.cancel();
  autoDecision_.cancel();
  decision_.cancel();
}

void SplashScreenState::firstBuild() {
  if (decisionScheduled_) return;
  decisionScheduled_ = true;
  // The next screen's faces load while the splash waits.
  fontWarmUp_.start();
  const auto delay = autoDecisionDelay(ctx_.get<SharedStore>().getAppDescription());
  autoDecision_ = ctx_.get<Scheduler>().callAfter(delay, [this] {
    if (!enteredByButton_) enterToApp();
  });
}

void SplashScreenState::tapEnterCard() {
  enteredByButton_ = true;
  enterToApp();
}

void SplashScreenState::enterToApp() {
  if (decisionWaiting_) return;
  decisionWaiting_ = true;
  autoDecision_.cancel();
  // A zero delay runs after the events already queued, the next frame among them.
  decision_ = ctx_.get<Scheduler>().callAfter(0ms, [this] { decide(); });
}

void SplashScreenState::decide() {
  if (ctx_.get<AccountController>().readingCachedDashboard()) {
    // Whether a dashboard is cached decides the route: it follows the read of the cache. The
    // decision stays the one waiting meanwhile, so taps add none.
    connect(
        &ctx_.get<AccountController>(), &AccountController::cachedDashboardReadEnded, this,
        [this] { decide(); }, Qt::SingleShotConnection);
    return;
  }
  decisionWaiting_ = false;
  if (screen_) ctx_.get<SystemTray>().attachTo(screen_);
  runStartDecision(ctx_);
}

void SplashScreenState::pressClearCache() {
  startDetached(ctx_.get<AccountController>().clearCacheAndRefetch());
}

}  // namespace app

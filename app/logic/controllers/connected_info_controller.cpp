// The connected-state services: public address, delay, connected time.
#include "app/logic/controllers/connected_info_controller.h"

#include <QPointer>

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/util_services.h"
#include "app/data/network/api_session.h"
#include "app/data/network/http_transport.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/services/connected_endpoints.h"
#include "app/logic/services/connected_server_probe.h"
#include "app/logic/services/connected_time.h"
#include "app/logic/services/public_ip_lookup.h"

namespace app {

namespace {

using namespace std::chrono_literals;

}  // namespace

ConnectedInfoController::ConnectedInfoController(Context& ctx) : ctx_(ctx) {}

ConnectedInfoController::~ConnectedInfoController() = default;

QCoro::Task<> ConnectedInfoController::fetchPublicIp() {
  auto& connection = ctx_.get<ConnectionController>();
  // One lookup at a time: the flag is set before the first suspension, so a call made during the
  // wait returns here.
  if (isFetchingPublicIp_ || connection.vpnStatus() != ReqStatus::SUCCESS) co_return;
  QPointer<ConnectedInfoController> self(this);
  const std::uint64_t generation = connection.generation();
  isFetchingPublicIp_ = true;
  emit changed();
  const auto& endpoints = ctx_.get<ConnectedEndpoints>();
  auto transport = lookupTransports_.open(ctx_.get<TrustedAuthorities>().trust);
  const std::vector<QUrl> services(endpoints.publicIpServices.begin(),
                                   endpoints.publicIpServices.end());
  // Coroutine rule: see the README, "Developers".
  auto racing = racePublicIp(std::move(transport), services);
  const auto address = co_await std::move(racing);
  // The controller may be destroyed during the wait; `self` is then null and no member may be
  // touched.
  if (!self) co_return;
  auto& now = ctx_.get<ConnectionController>();
  // Cleared even when the answer is dropped, or the guard at the top would refuse every later
  // lookup.
  isFetchingPublicIp_ = false;
  // An answer for a connection that has gone is dropped; the one up now gets its own lookup.
  if (now.isCurrent(generation) && address && now.vpnStatus() == ReqStatus::SUCCESS)
    publicIp_ = *address;
  emit changed();
  // A connection that came up during the wait had its own request refused by the flag, so the
  // lookup is started again here, after the flag is cleared.
  if (!now.isCurrent(generation) && now.vpnStatus() == ReqStatus::SUCCESS && !publicIp_)
    startDetached(fetchPublicIp());
}

QCoro::Task<> ConnectedInfoController::pingConnectedServer() {
  auto& connection = ctx_.get<ConnectionController>();
  if (isPingingConnectedServer_ || connection.vpnStatus() != ReqStatus::SUCCESS) co_return;
  QPointer<ConnectedInfoController> self(this);
  const std::uint64_t generation = connection.generation();
  isPingingConnectedServer_ = true;
  // Replaces the -2 that tunnelUp() takes as "not probed yet".
  connectedServerPing_ = 0;
  emit changed();
  const auto& endpoints = ctx_.get<ConnectedEndpoints>();
  QUrl url = endpoints.connectivityCheckUrl;
  const auto& dashboard = ctx_.get<AccountController>().loginRp();
  if (dashboard && dashboard->data && dashboard->data->pingConfig) {
    const auto& connectivity = dashboard->data->pingConfig->connectivity;
    // The dashboard's address replaces the built-in one only when it is present and not empty.
    if (connectivity && !connectivity->empty()) url = QUrl(QString::fromStdString(*connectivity));
  }
  auto transport = lookupTransports_.open(ctx_.get<TrustedAuthorities>().trust);
  // Coroutine rule: see the README, "Developers".
  std::function<bool()> stillConnected = [self] {
    // This looks at the status alone, so a newer connection satisfies it too; the generation check
    // after the wait tells the two apart.
    return self && self->ctx_.get<ConnectionController>().vpnStatus() == ReqStatus::SUCCESS;
  };
  std::function<qint64()> clock = [&scheduler = ctx_.get<Scheduler>()] {
    return static_cast<qint64>(scheduler.elapsed().count());
  };
  auto probing = probeConnectedDelay(std::move(transport), std::move(url),
                                     std::move(stillConnected), std::move(clock));
  const int delay = co_await std::move(probing);
  if (!self) co_return;
  auto& now = ctx_.get<ConnectionController>();
  isPingingConnectedServer_ = false;
  // Likewise a delay measured for a connection that has gone.
  if (now.isCurrent(generation)) connectedServerPing_ = delay;
  emit changed();
  // With the old delay dropped, the value is still 0 from the start of this probe or -2 from
  // tunnelGone(); both pass `<= 0`, while a positive delay is kept.
  if (!now.isCurrent(generation) && now.vpnStatus() == ReqStatus::SUCCESS &&
      connectedServerPing_ <= 0)
    startDetached(pingConnectedServer());
}

void ConnectedInfoController::resetConnectedTime() {
  if (connectedTime_ == "0:00:00") return;
  connectedTime_ = "0:00:00";
  emit connectedTimeChanged();
}

void ConnectedInfoController::startTimer() {
  if (isTimerRunning_) return;
  isTimerRunning_ = true;
  // The next number makes a step still pending from an earlier loop stale: stopped and restarted
  // within a second, loop 1 becomes loop 2, and the old step carrying 1 does not continue.
  timer(std::nullopt, timerLoopId_ + 1);
}

void ConnectedInfoController::tunnelUp() {
  if (!publicIp_) startDetached(fetchPublicIp());
  if (connectedServerPing_ == -2) startDetached(pingConnectedServer());
  startTimer();
}

void ConnectedInfoController::tunnelGone() {
  publicIp_.reset();
  // A probe still on its way keeps its flag: it ends on its own, and a newer connection then
  // gets a probe of its own.
  connectedServerPing_ = -2;
  stopTimer();
}

void ConnectedInfoController::timer(std::optional<std::uint64_t> loopId,
                                    std::optional<std::uint64_t> newId) {
  std::uint64_t identity = loopId.value_or(0);
  if (newId) {
    timerLoopId_ = *newId;
    identity = *newId;
  }
  // Worked out from the stored start time at every step, so late callbacks do not add up. The text
  // appears a second later, hence the `+ 1` below: 10 seconds elapsed now is shown as 11.
  const std::int64_t elapsed =
      elapsedSeconds(ctx_.get<SharedStore>().getVpnStartTime(), ctx_.get<Scheduler>().now());
  // A stopped ticker resets the text and schedules nothing more, which ends the loop.
  if (!isTimerRunning_) {
    resetConnectedTime();
    return;
  }
  QPointer<ConnectedInfoController> self(this);
  ctx_.get<Scheduler>().callAfter(1s, [self, identity, elapsed] {
    if (!self) return;
    if (self->isTimerRunning_ && identity == self->timerLoopId_) {
      self->connectedTime_ = formatConnectedTime(elapsed + 1);
      emit self->connectedTimeChanged();
      // Passes the identity without a `newId`, so the loop keeps its number.
      self->timer(identity);
    } else {
      self->resetConnectedTime();
    }
  });
}

}  // namespace app

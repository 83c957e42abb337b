// The connected-state services of MainController: public address, delay, connected time.
#include <QPointer>

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/util_services.h"
#include "app/data/network/api_session.h"
#include "app/data/network/http_transport.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/main_controller.h"
#include "app/logic/services/connected_endpoints.h"
#include "app/logic/services/connected_server_probe.h"
#include "app/logic/services/connected_time.h"
#include "app/logic/services/public_ip_lookup.h"

namespace app {

namespace {

using namespace std::chrono_literals;

}  // namespace

// Looks up the public address once per connection. The generation noted at the start tells
// afterwards whether the answer still belongs to the connection that asked.
QCoro::Task<> MainController::fetchPublicIp() {
  if (isFetchingPublicIp_ || vpnStatus_ != ReqStatus::SUCCESS) co_return;
  QPointer<MainController> self(this);
  const std::uint64_t generation = generation_;
  isFetchingPublicIp_ = true;
  emit connectionChanged();
  const auto& endpoints = ctx_.get<ConnectedEndpoints>();
  auto transport = lookupTransports_.open(ctx_.get<TrustedAuthorities>().trust);
  // Copied into a local list, which the coroutine frame keeps alive throughout the race.
  const std::vector<QUrl> services(endpoints.publicIpServices.begin(),
                                   endpoints.publicIpServices.end());
  const auto address = co_await racePublicIp(std::move(transport), services);
  if (!self) co_return;
  // Cleared before the restart below, which would otherwise be turned away by the guard at the
  // top.
  isFetchingPublicIp_ = false;
  // An answer for a connection that has gone is dropped; the one up now gets its own lookup.
  if (isCurrent(generation) && address && vpnStatus_ == ReqStatus::SUCCESS) publicIp_ = *address;
  emit connectionChanged();
  // The connection changed during the lookup, and a call made for the new one would have met the
  // busy flag. It is made up for here, unless the VPN is down or an address is already known.
  if (!isCurrent(generation) && vpnStatus_ == ReqStatus::SUCCESS && !publicIp_)
    startDetached(fetchPublicIp());
}

QCoro::Task<> MainController::pingConnectedServer() {
  if (isPingingConnectedServer_ || vpnStatus_ != ReqStatus::SUCCESS) co_return;
  QPointer<MainController> self(this);
  const std::uint64_t generation = generation_;
  isPingingConnectedServer_ = true;
  connectedServerPing_ = 0;
  emit connectionChanged();
  const auto& endpoints = ctx_.get<ConnectedEndpoints>();
  // The built-in address is the fallback; a non-empty one from the dashboard's ping configuration
  // replaces it.
  QUrl url = endpoints.connectivityCheckUrl;
  const auto& dashboard = loginRp();
  if (dashboard && dashboard->data && dashboard->data->pingConfig) {
    const auto& connectivity = dashboard->data->pingConfig->connectivity;
    if (connectivity && !connectivity->empty()) url = QUrl(QString::fromStdString(*connectivity));
  }
  auto transport = lookupTransports_.open(ctx_.get<TrustedAuthorities>().trust);
  // Coroutine rule: see the README, "Developers".
  std::function<bool()> stillConnected = [self] {
    // Lets the probe notice a disconnect or a destroyed controller. It cannot tell a new
    // connection from the old one, which is why the generation is compared after the wait.
    return self && self->vpnStatus_ == ReqStatus::SUCCESS;
  };
  std::function<qint64()> clock = endpoints.monotonicMs;
  const int delay = co_await probeConnectedDelay(std::move(transport), std::move(url),
                                                 std::move(stillConnected), std::move(clock));
  if (!self) co_return;
  isPingingConnectedServer_ = false;
  // Likewise a delay measured for a connection that has gone.
  if (isCurrent(generation)) connectedServerPing_ = delay;
  emit connectionChanged();
  // Zero or less counts as no measurement, so the new connection gets its own probe only if none
  // has been recorded.
  if (!isCurrent(generation) && vpnStatus_ == ReqStatus::SUCCESS && connectedServerPing_ <= 0)
    startDetached(pingConnectedServer());
}

void MainController::resetConnectedTime() {
  // Returning early spares listeners a signal when the display already shows zero.
  if (connectedTime_ == "0:00:00") return;
  connectedTime_ = "0:00:00";
  emit connectedTimeChanged();
}

// A new id retires the loop before it: if loop 4 has a tick pending, the id becomes 5, and that
// tick finds the mismatch and does not schedule another.
void MainController::startTimerLoop() { timer(std::nullopt, timerLoopId_ + 1); }

// Schedules one tick, which calls this method again with its own loop id. A newId makes the call
// the start of a new loop; loopId alone continues the current one.
void MainController::timer(std::optional<std::uint64_t> loopId,
                           std::optional<std::uint64_t> newId) {
  std::uint64_t identity = loopId.value_or(0);
  if (newId) {
    timerLoopId_ = *newId;
    identity = *newId;
  }
  // Recomputed from the stored start time on each round, so late ticks do not add up to an error.
  // The tick shows its value a second later, hence the added one: 59 measured here is displayed as
  // 60 seconds.
  const std::int64_t elapsed =
      elapsedSeconds(ctx_.get<SharedStore>().getVpnStartTime(), ctx_.get<UtilServices>().now());
  if (!isTimerRunning_) {
    resetConnectedTime();
    return;
  }
  QPointer<MainController> self(this);
  ctx_.get<Scheduler>().callAfter(1s, [self, identity, elapsed] {
    if (!self) return;
    if (self->isTimerRunning_ && identity == self->timerLoopId_) {
      self->connectedTime_ = formatConnectedTime(elapsed + 1);
      emit self->connectedTimeChanged();
      self->timer(identity);
    } else {
      self->resetConnectedTime();
    }
  });
}

}  // namespace app

/*
 * Polls the tunnel's byte counters once a second, turns them into speeds and totals, and reports
 * the totals to the server. sample() fetches the counters and applySample() adds their growth to
 * upBytes and downBytes, which hold the traffic not yet reported. A second timer runs
 * _sendTrafficToServer() every 10 seconds; it saves the totals and calls send() once a report is
 * due. pollGeneration_ ties each answer to the monitor run that asked for it.
 */
#include "app/logic/traffic/traffic_sender.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/util_services.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/tunnel_bridge/conf.h"
#include "app/logic/tunnel_bridge/connection_values.h"
#include "app/logic/tunnel_bridge/method_call.h"
#include "messaging/tunnel_contract.h"

namespace app {

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kMaxDelta = std::int64_t{1} << 62;

std::int64_t clampedDelta(std::int64_t now, std::int64_t before) {
  // A counter that went backwards, say from 800 to 500, has restarted; that step counts as no
  // traffic.
  if (now <= before) return 0;
  // Written so that it cannot overflow: before >= 0 is not guaranteed for outside input.
  const auto delta = static_cast<unsigned long long>(now) - static_cast<unsigned long long>(before);
  return delta > static_cast<unsigned long long>(kMaxDelta) ? kMaxDelta
                                                            : static_cast<std::int64_t>(delta);
}

// An integer, or a real taken as an integer; none for anything else.
std::optional<std::int64_t> counterValue(const messaging::EncodableValue& value) {
  if (auto integer = integerValue(value)) return integer;
  // The bound lies just below 2^63, about 9.22e18, because casting a larger double to a 64-bit
  // integer is undefined.
  if (const double* real = value.As<double>();
      real && std::isfinite(*real) && std::fabs(*real) < 9.2e18)
    return static_cast<std::int64_t>(*real);
  return std::nullopt;
}

}  // namespace

TrafficSender::TrafficSender(Context& ctx) : repository(ctx), ctx_(ctx) {}

TrafficSender::~TrafficSender() {
  // Both timers call back through a plain this pointer, so they must not outlive the object.
  if (speedTimer) speedTimer->cancel();
  if (reportTimer) reportTimer->cancel();
}

void TrafficSender::startSpeedMonitor() {
  if (speedTimer) speedTimer->cancel();
  // Raised before the first sample(), which copies the number when it starts; answers to an
  // earlier run no longer match and are dropped.
  const std::uint64_t generation = ++pollGeneration_;
  upBytes = downBytes = 0;
  uploadTotal = downloadTotal = 0;
  uploadSpeed = downloadSpeed = 0;
  lastRxBytes = lastTxBytes = 0;
  emit changed();
  startDetached(sample());
  speedTimer = ctx_.get<Scheduler>().every(1s, [this, generation] {
    if (generation == pollGeneration_) startDetached(sample());
  });
}

void TrafficSender::stopSpeedMonitor() {
  if (speedTimer) speedTimer->cancel();
  speedTimer.reset();
  // Makes a sample still under way discard its answer, so it cannot bring back a speed after the
  // stop.
  ++pollGeneration_;
  // Clears the displayed values only; upBytes and downBytes keep the unreported traffic.
  uploadTotal = downloadTotal = 0;
  uploadSpeed = downloadSpeed = 0;
  emit changed();
}

void TrafficSender::stop() {
  storeTotals();
  if (reportTimer) reportTimer->cancel();
  reportTimer.reset();
  stopSpeedMonitor();
}

QCoro::Task<> TrafficSender::sample() {
  const std::uint64_t generation = pollGeneration_;
  QPointer<TrafficSender> self(this);
  messaging::EncodableValue answer;
  try {
    // Coroutine rule: see the README, "Developers".
    auto asking =
        invokeMethodValue(conf::channel(ctx_), messaging::tunnel_contract::kGetTunTraffic);
    answer = co_await std::move(asking);
  } catch (const std::exception&) {
    // A failed query leaves the last counters untouched, so the next successful sample covers the
    // gap.
    co_return;
  }
  // The object is tested first, since reading pollGeneration_ needs it alive.
  if (!self || generation != pollGeneration_) co_return;
  const auto* list = answer.As<messaging::EncodableList>();
  // The first entry is the received count and the second the sent count; further entries are
  // ignored.
  if (!list || list->size() < 2) co_return;
  const auto rx = counterValue((*list)[0]);
  const auto tx = counterValue((*list)[1]);
  if (!rx || !tx) co_return;
  applySample(*rx, *tx);
}

void TrafficSender::applySample(std::int64_t rx, std::int64_t tx) {
  // Two zeros mean that there is no baseline yet. The first sample only sets it, so traffic from
  // before the monitor started is not counted: 1000 and then 1500 received give 500, not 1500.
  if (lastRxBytes == 0 && lastTxBytes == 0) {
    lastRxBytes = rx;
    lastTxBytes = tx;
    return;
  }
  const std::int64_t dRx = clampedDelta(rx, lastRxBytes);
  const std::int64_t dTx = clampedDelta(tx, lastTxBytes);
  lastRxBytes = rx;
  lastTxBytes = tx;
  upBytes += static_cast<double>(dTx);
  downBytes += static_cast<double>(dRx);
  uploadTotal = upBytes;
  downloadTotal = downBytes;
  // Samples are a second apart, so the growth serves directly as bytes per second.
  uploadSpeed = dTx;
  downloadSpeed = dRx;
  emit changed();
  // Every tenth counted sample is saved, which limits writes to the store; the baseline sample
  // does not count.
  if (++sampleCount > 9) {
    sampleCount = 0;
    storeTotals();
  }
}

void TrafficSender::storeTotals() { ctx_.get<SharedStore>().setUsageTraffic(upBytes, downBytes); }

QCoro::Task<> TrafficSender::send() {
  QPointer<TrafficSender> self(this);
  bool succeeded = false;
  // Coroutine rule: see the README, "Developers".
  OnError onError = [](const BaseModel&) {};
  // The flag lives in this coroutine's frame, which stays alive because the sending is awaited
  // below.
  OnSuccess<JustMessageRp> onSuccess = [&succeeded](const JustMessageRp&) { succeeded = true; };
  QCoro::Task<> sending =
      repository.sendTrafficToServer(upBytes, downBytes, std::move(onError), std::move(onSuccess));
  co_await std::move(sending);
  // After a failure the totals and the last sync time stay as they are, so the next 10-second pass
  // tries again.
  if (!self || !succeeded) co_return;
  auto& store = ctx_.get<SharedStore>();
  store.setProxyTrafficLastSyncTime(ctx_.get<Scheduler>().now());
  store.setUsageTraffic(0, 0);
  upBytes = downBytes = 0;
}

void TrafficSender::start() {
  if (!ctx_.get<ConnectionValues>().needSendTraffic) return;
  startSpeedMonitor();
  // Has to follow startSpeedMonitor(), which zeroes the totals, and precede the first
  // _sendTrafficToServer(), which can write the totals in memory back to the store.
  restoreTotals();
  if (reportTimer) reportTimer->cancel();
  startDetached(_sendTrafficToServer());
  reportTimer = ctx_.get<Scheduler>().every(10s, [this] { startDetached(_sendTrafficToServer()); });
}

void TrafficSender::restoreTotals() {
  const auto& store = ctx_.get<SharedStore>();
  upBytes = store.getUsageTrafficUp();
  downBytes = store.getUsageTrafficDown();
  uploadTotal = upBytes;
  downloadTotal = downBytes;
  emit changed();
}

QCoro::Task<> TrafficSender::_sendTrafficToServer() {
  auto& store = ctx_.get<SharedStore>();
  const QDateTime now = ctx_.get<Scheduler>().now();
  const auto lastSync = store.getProxyTrafficLastSyncTime();
  // With no earlier sync the waiting period starts now, and nothing is sent on this pass.
  if (!lastSync) {
    store.setProxyTrafficLastSyncTime(now);
    co_return;
  }
  storeTotals();
  // Whole minutes, so 119 seconds count as 1.
  const qint64 minutes = lastSync->secsTo(now) / 60;
  // A due report with no traffic is skipped without moving the sync time, so it goes out on the
  // first pass that finds some.
  if (minutes >= store.getSendTrafficTime() && upBytes + downBytes > 0) {
    // Coroutine rule: see the README, "Developers".
    QCoro::Task<> sending = send();
    co_await std::move(sending);
  }
}

}  // namespace app

// Fast connect's search, its balancer and the server list's delay badges.
#include "app/logic/controllers/fast_connect_controller.h"

#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <random>

#include "app/core/constant/enums.h"
#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/util_services.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/shared_store_models.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "app/logic/fast_connect/balancer_document.h"
#include "app/logic/fast_connect/fast_connect_candidates.h"
#include "app/logic/services/connected_endpoints.h"
#include "app/logic/tunnel_bridge/notification_labels.h"
#include "app/logic/tunnel_bridge/real_ping_probe.h"
#include "app/logic/ui/ui_services.h"

namespace app {

// Coroutine rule: see the README, "Developers".

namespace {

using namespace std::chrono_literals;

constexpr char kFastConnect2Route[] = "/FAST_CONNECT2_ROUTE";
// The longest a country call waits for one server before showing it as failed.
constexpr auto kCountryBound = 12s;
// Both the size of a batch and the number of slots the batches share.
constexpr std::size_t kCountryBatch = 3;

// Empty when the provider is unknown, has no names, or has none the store can give; the message is
// then shown without a name.
std::string providerName(Context& ctx, const std::optional<ISP>& provider) {
  if (!provider || !provider->langs) return "";
  return ctx.get<SharedStore>().getLanguage(*provider->langs).value_or("");
}

// Resumes its waiter when the last of `count` parts has ended.
struct Countdown {
  // Parts still running. The waiter resumes at the moment this reaches zero.
  std::size_t left;
  std::coroutine_handle<> handle;
  void done() {
    // A done() after zero does nothing: the unsigned count cannot wrap and the waiter is not
    // resumed twice. pingOneService relies on this, as its bound and its probe may both call it.
    if (left > 0 && --left == 0 && handle) handle.resume();
  }
  struct Awaiter {
    std::shared_ptr<Countdown> c;
    // Parts that ended before the wait began leave nothing to resume the waiter, so it must not
    // suspend then.
    bool await_ready() const noexcept { return c->left == 0; }
    // There is room for one waiter; a second would overwrite the first one's handle.
    void await_suspend(std::coroutine_handle<> h) { c->handle = h; }
    void await_resume() const noexcept {}
  };
};

}  // namespace

// A given provider is stored, a missing one is detected. If detection throws, the provider stays
// empty, no candidates can be collected, and handleServerRealPingDelay ends with its notice.
void FastConnectController::prepareForCheckingConnection(std::optional<ISP> provider,
                                                         bool navigate) {
  ctx_.get<ConnectionController>().setFastConnectMode(true);
  const auto& dashboard = ctx_.get<AccountController>().loginRp();
  const Data* data = dashboard && dashboard->data ? &*dashboard->data : nullptr;
  const bool balancer = isBalancerMode(data);
  if (!provider) {
    try {
      provider = getInternetProviderType(ctx_);
    } catch (const std::exception&) {
    }
  } else {
    setInternetProviderType(ctx_, *provider);
  }
  if (balancer) resetPingingThings();
  const auto code = [](const std::optional<ISP>& isp) {
    return isp ? isp->iconCode : std::optional<std::string>();
  };
  // Providers are compared by icon code because the candidates are collected by it. A provider
  // without a code counts as equal to none at all.
  if (code(internetProviderType_) != code(provider)) {
    internetProviderType_ = provider;
    resetPingingThings();
  }
  handleServerRealPingDelay(balancer, navigate);
}

// Emptying the candidates also stops a search that resumes later, since its index is then past the
// end. The delay badges in servicePings_ stay as they are.
void FastConnectController::resetPingingThings() {
  pingProgress_ = 0;
  pingedCount_ = 0;
  fastConnectCandidates_.clear();
}

FastConnectController::FastConnectController(Context& ctx) : ctx_(ctx) {}

FastConnectController::~FastConnectController() = default;

void FastConnectController::reset() {
  endMeasurements();
  cancelPinging_ = false;
}

void FastConnectController::endMeasurements() {
  // Suspended measurements hold a copy of this id and compare it when they resume; moving it on is
  // what ends them.
  ++fastConnectRunId_;
  searching_ = false;
  resetPingingThings();
}

void FastConnectController::cancelFastConnect() {
  cancelPinging_ = true;
  // Only a search under way is cancelled: the screen that closes once the search has connected
  // cancels nothing.
  if (searching_) ctx_.get<ConnectionController>().cancelPending();
  // Must follow the test above, because it clears searching_.
  endMeasurements();
  emit delaysChanged();
}

// Fills an empty list and leaves a filled one alone. Without a dashboard, a protocol or a provider
// code the list stays empty, which the caller reports.
void FastConnectController::makeTempFromAllServices() {
  if (!fastConnectCandidates_.empty()) return;
  const auto& dashboard = ctx_.get<AccountController>().loginRp();
  const Data* data = dashboard && dashboard->data ? &*dashboard->data : nullptr;
  const auto& protocol = ctx_.get<ServerSelectionController>().selectedProtocol();
  if (data && protocol && internetProviderType_ && internetProviderType_->iconCode)
    fastConnectCandidates_ =
        collectFastConnectCandidates(*data, *protocol, *internetProviderType_->iconCode);
  pingedCount_ = 0;
  pingProgress_ = 0;
}

// Serves three cases: one given server is measured for its badge, the core rule connects a
// balancer over all candidates, and otherwise the candidates are searched one after another for
// the fastest.
void FastConnectController::handleServerRealPingDelay(bool handleWithCoreRule,
                                                      std::optional<bool> navigate,
                                                      std::optional<VpnService> vpnService) {
  resetPingingThings();
  if (!vpnService) {
    makeTempFromAllServices();
  } else if (vpnService->id) {
    // Zero marks the badge as measuring until a delay, or -1 for a failure, replaces it.
    servicePings_[*vpnService->id] = 0;
    emit delaysChanged();
  }
  dropUnmeasurable(fastConnectCandidates_);
  auto* navigator = ctx_.find<Navigator>();
  // Returns before the stop below, so a search with no candidates leaves a running tunnel up.
  if (fastConnectCandidates_.empty() && !vpnService) {
    if (auto* feedback = ctx_.find<Feedback>())
      feedback->showError(translateWithArgument(ctx_.get<UtilServices>(),
                                                "noCompatibleConnectionFound",
                                                providerName(ctx_, internetProviderType_)));
    return;
  }
  if (!vpnService && !handleWithCoreRule && navigator) navigator->toNamed(kFastConnect2Route);
  cancelPinging_ = false;
  auto& connection = ctx_.get<ConnectionController>();
  // Comes before the generation is read below: a stop ends what belongs to the earlier generation,
  // so a run tied to that one would be over before it began.
  connection.disconnectIfStillActive();
  if (!handleWithCoreRule) {
    // The run belongs to this generation: a stop, a cancel or a sign-out ends it.
    const std::uint64_t run = ++fastConnectRunId_;
    const std::uint64_t generation = connection.generation();
    // A single server's measurement is no search, so cancelFastConnect then leaves the connection
    // alone. It still takes a new run id, which ends a search or country call under way.
    searching_ = !vpnService;
    QPointer<FastConnectController> self(this);
    ctx_.get<Scheduler>().callAfter(1s, [self, vpnService, run, generation] {
      // Checked again when the delay has passed, as a cancel or a stop may have come within that
      // second.
      if (self && self->fastConnectRunId_ == run &&
          self->ctx_.get<ConnectionController>().isCurrent(generation))
        startDetached(self->getRealPing(0, vpnService));
    });
    return;
  }
  connectBalancer(navigate);
}

// Builds the question a probe asks before it goes on. An empty argument leaves its check out: a
// search passes both, a single badge the generation, a country call the run. Once the controller
// is gone the answer is no.
StillWanted FastConnectController::wantedWhile(std::optional<std::uint64_t> run,
                                               std::optional<std::uint64_t> generation) {
  QPointer<FastConnectController> self(this);
  return [self, run, generation] {
    return self && (!run || self->fastConnectRunId_ == *run) &&
           (!generation || self->ctx_.get<ConnectionController>().isCurrent(*generation));
  };
}

QCoro::Task<std::optional<std::int64_t>> FastConnectController::measure(VpnService server,
                                                                        StillWanted stillWanted) {
  // Shared with the callback, so that a report arriving after this coroutine has ended still
  // writes to live memory. It stays empty when no report came, which becomes nullopt.
  auto reported = std::make_shared<std::optional<std::pair<std::string, std::int64_t>>>();
  auto task = ctx_.get<RealPingProbe>().getRealPingAService(
      std::move(server),
      [reported](const std::string& id, std::int64_t delay) {
        *reported = {id, delay};
      },
      std::move(stillWanted));
  co_await std::move(task);
  if (!*reported) co_return std::nullopt;
  co_return (*reported)->second;
}

// With a server given, measures it and writes its badge. Without one, measures the candidates in
// order from the given index and then lets finishSequentialRun choose.
QCoro::Task<> FastConnectController::getRealPing(std::size_t next,
                                                 std::optional<VpnService> vpnService) {
  if (!ctx_.get<AccountController>().isDashboardLoaded()) {
    // Nothing to measure against: the search ends as one that found nothing.
    if (!vpnService) finishSequentialRun();
    co_return;
  }
  QPointer<FastConnectController> self(this);
  if (vpnService) {
    std::string id;
    auto reported = std::make_shared<std::optional<std::pair<std::string, std::int64_t>>>();
    auto task = ctx_.get<RealPingProbe>().getRealPingAService(
        *vpnService,
        [reported](const std::string& sid, std::int64_t delay) {
          *reported = {sid, delay};
        },
        wantedWhile(std::nullopt, ctx_.get<ConnectionController>().generation()));
    co_await std::move(task);
    if (!self) co_return;
    // A measurement that fails inside the application shows as failed, not as measuring.
    const std::string key = *reported && !(*reported)->first.empty()
                                ? (*reported)->first
                                : vpnService->id.value_or("").str();
    // A server with no id from the report or from itself has no badge to write.
    if (!key.empty()) servicePings_[key] = *reported ? static_cast<int>((*reported)->second) : -1;
    emit delaysChanged();
    co_return;
  }
  // Both are read once before the loop and compared after each wait, so a change during any
  // measurement is noticed.
  const std::uint64_t run = fastConnectRunId_;
  const std::uint64_t generation = ctx_.get<ConnectionController>().generation();
  for (std::size_t index = next; index < fastConnectCandidates_.size(); ++index) {
    auto task = measure(fastConnectCandidates_[index], wantedWhile(run, generation));
    const std::optional<std::int64_t> delay = co_await std::move(task);
    // Cancelled, stopped or signed out meanwhile: the run ends without a word.
    if (!self) co_return;
    if (fastConnectRunId_ != run || !ctx_.get<ConnectionController>().isCurrent(generation) ||
        index >= fastConnectCandidates_.size()) {
      // A stop changes the generation but may leave the run id, and then this run must clear its
      // own state. If the id has moved, the state belongs to a newer run and must not be touched.
      if (fastConnectRunId_ == run) endMeasurements();
      co_return;
    }
    // Failed measurements count as well, so progress reaches the end: after the third of four
    // candidates it is 3 / 4 = 0.75.
    pingedCount_ += 1;
    pingProgress_ =
        std::clamp(pingedCount_ / static_cast<double>(fastConnectCandidates_.size()), 0.0, 1.0);
    // A measurement that failed inside the application counts as failed; the run goes on.
    fastConnectCandidates_[index].ping = delay.value_or(-1);
    emit delaysChanged();
  }
  finishSequentialRun();
}

void FastConnectController::finishSequentialRun() {
  // Cleared before the navigation below closes the search screen; otherwise that screen's cancel
  // would call cancelPending on the connect just started.
  searching_ = false;
  auto* navigator = ctx_.find<Navigator>();
  try {
    // A separate list, so the winner at its front stays valid after the candidates lose theirs.
    const std::vector<VpnService> ranked = rankByDelay(fastConnectCandidates_);
    if (!ranked.empty()) {
      fastConnectCandidates_ = ranked;
      // The winner leaves the candidates as it is selected.
      fastConnectCandidates_.erase(fastConnectCandidates_.begin());
      emit delaysChanged();
      ctx_.get<ServerSelectionController>().setSortedVpnService(ranked.front());
      startDetached(ctx_.get<ConnectionController>().toggleVpn({.isFastServerFirstTime = true}));
      if (navigator) navigator->offAllNamed(kHomeRoute);
      return;
    }
  } catch (const std::exception&) {
    return;
  }
  if (navigator) navigator->offAllNamed(kHomeRoute);
  if (auto* feedback = ctx_.find<Feedback>())
    feedback->showError(ctx_.get<UtilServices>().translate("noFastConnectionFound"));
}

// Connects one service built from the candidates, without measuring them here first. When none can
// be built it shows the notice and returns before the selection and the stored flags change.
void FastConnectController::connectBalancer(std::optional<bool> navigate) {
  const auto& dashboard = ctx_.get<AccountController>().loginRp();
  const Data* data = dashboard && dashboard->data ? &*dashboard->data : nullptr;
  // A picker already set is kept; otherwise a random one is made on first use.
  if (!pickIndex) {
    // Shared, so that copies of the function go on drawing from one engine instead of repeating
    // its sequence.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    pickIndex = [engine](std::size_t n) {
      // Both ends are included: n = 3 gives 0 to 2. n must be at least 1, since n - 1 would wrap
      // at zero.
      return std::uniform_int_distribution<std::size_t>(0, n - 1)(*engine);
    };
  }
  std::optional<VpnService> base = buildBalancerService(
      fastConnectCandidates_, data ? data->pingConfig : std::nullopt,
      ctx_.get<ConnectedEndpoints>().connectivityCheckUrl.toString().toStdString(), pickIndex);
  if (!base) {
    if (auto* feedback = ctx_.find<Feedback>())
      feedback->showError(translateWithArgument(ctx_.get<UtilServices>(),
                                                "noCompatibleConnectionFound",
                                                providerName(ctx_, internetProviderType_)));
    return;
  }
  ctx_.get<ServerSelectionController>().setVpnService(*base);
  startDetached(ctx_.get<ConnectionController>().toggleVpn({.customService = *base}));
  auto& store = ctx_.get<SharedStore>();
  store.setIsCurrentConfigFastest(true);
  store.setIsCurrentConfigBalancerFastest(true);
  // No value counts as yes; an explicit false keeps the present screen.
  if (!navigate || *navigate) {
    if (auto* navigator = ctx_.find<Navigator>()) navigator->offAllNamed(kHomeRoute);
  }
}

// The measurements of one country call run at most three at a time: a measurement keeps its
// slot until its answer has really come, even after the wait for it ended at the bound. A
// measurement whose batch is due while the slots are still held starts when one frees.
// A waiting start gets the slots handed in rather than holding them, so that starts which never
// run (a peer that never answers) do not keep their slots alive.
struct FastConnectController::CountrySlots : std::enable_shared_from_this<CountrySlots> {
  using Start = std::function<void(const std::shared_ptr<CountrySlots>&)>;
  // Slots not in use. Starts wait only while this is zero.
  std::size_t free = kCountryBatch;
  std::deque<Start> waiting;

  void acquire(Start start) {
    if (free == 0) {
      waiting.push_back(std::move(start));
      return;
    }
    --free;
    start(shared_from_this());
  }
  // Hands the slot straight to the first one waiting, so the free count stays at zero then; it
  // rises only when nobody waits.
  void release() {
    if (waiting.empty()) {
      ++free;
      return;
    }
    // Taken out of the queue before it runs, because the start may itself come back to release()
    // before it returns.
    Start next = std::move(waiting.front());
    waiting.pop_front();
    next(shared_from_this());
  }
};

// Ends when the measurement answers or the bound passes, whichever is first; the slot is given
// back by the measurement, not by this wait.
QCoro::Task<> FastConnectController::pingOneService(VpnService server,
                                                    std::shared_ptr<CountrySlots> pool) {
  QPointer<FastConnectController> self(this);
  const std::string id = server.id.value_or("");
  // A count of one, shared by the bound and the probe: the first to finish wakes the waiter and
  // the other's done() has no effect.
  auto finished = std::make_shared<Countdown>(Countdown{1, {}});
  // The bound ends the wait; the measurement itself runs on and a late answer still counts.
  const ScheduledCall bound = ctx_.get<Scheduler>().callAfter(kCountryBound, [self, id, finished] {
    if (!self || finished->left == 0) return;
    auto it = self->servicePings_.find(id);
    // Marks as failed just a badge that is missing or still measuring; a result already there is
    // kept.
    if (it == self->servicePings_.end() || it->second == 0) self->servicePings_[id] = -1;
    finished->done();
  });
  // Captures nothing: parameters are copied into the coroutine's frame, while captures would live
  // in the lambda object, which can be gone before the coroutine resumes.
  auto probe = [](QPointer<FastConnectController> self, VpnService server, std::string id,
                  std::shared_ptr<Countdown> finished, std::shared_ptr<CountrySlots> pool,
                  StillWanted wanted) -> QCoro::Task<> {
    if (self) {
      auto reported = std::make_shared<std::optional<std::pair<std::string, std::int64_t>>>();
      auto task = self->ctx_.get<RealPingProbe>().getRealPingAService(
          std::move(server),
          [reported](const std::string& sid, std::int64_t delay) {
            *reported = {sid, delay};
          },
          std::move(wanted));
      co_await std::move(task);
      if (self && *reported) {
        // A report without an id is booked under the id asked for.
        const std::string key = (*reported)->first.empty() ? id : (*reported)->first;
        self->servicePings_[key] = static_cast<int>((*reported)->second);
        emit self->delaysChanged();
      }
    }
    // Also reached when the controller is gone, so that waiting starts still move on. It precedes
    // done(), which may resume the country loop at once; the next batch then finds the slot free.
    pool->release();
    finished->done();
  };
  // A cancel or a sign-out moves the run on: a registration answering later sends nothing.
  pool->acquire([probe, self, server = std::move(server), id, finished,
                 wanted = wantedWhile(fastConnectRunId_, std::nullopt)](
                    const std::shared_ptr<CountrySlots>& slotsHeld) mutable {
    // A start runs once at most, so the server and the predicate can be moved out of it.
    startDetached(probe(self, std::move(server), id, finished, slotsHeld, std::move(wanted)));
  });
  // Coroutine rule: see the README, "Developers".
  Countdown::Awaiter wait{finished};
  co_await wait;
  bound.cancel();
  if (self) emit delaysChanged();
}

// Measures the servers of one country that have an id and use the v2ray protocol, batch after
// batch. Each batch begins when the one before has answered or reached its bound.
QCoro::Task<> FastConnectController::pingCountry(CountryServices country) {
  std::vector<VpnService> servers;
  if (country.servers)
    for (const VpnService& server : *country.servers)
      if (server.id && server.protocolType == ProtocolType::v2ray_protocol)
        servers.push_back(server);
  if (servers.empty()) co_return;
  cancelPinging_ = false;
  // All badges show as measuring from the start, including those of later batches. The filter
  // above guarantees the id.
  for (const VpnService& server : servers) servicePings_[*server.id] = 0;
  emit delaysChanged();
  QPointer<FastConnectController> self(this);
  // A cancel or a sign-out moves the run on; later batches are then not measured.
  const std::uint64_t run = fastConnectRunId_;
  // One pool for all batches of this call. If one of the first three servers has not answered at
  // the bound, it keeps its slot, so the second batch starts two and its third waits.
  auto pool = std::make_shared<CountrySlots>();
  for (std::size_t start = 0; start < servers.size(); start += kCountryBatch) {
    if (!self || fastConnectRunId_ != run) co_return;
    // The last batch may be smaller: seven servers go as 3, 3 and 1.
    const std::size_t end = std::min(servers.size(), start + kCountryBatch);
    // Set to the full batch before anything starts, so a part that ends immediately cannot bring
    // the count to zero while others are still to be started.
    auto batch = std::make_shared<Countdown>(Countdown{end - start, {}});
    auto one = [](QPointer<FastConnectController> self, VpnService server,
                  std::shared_ptr<CountrySlots> pool,
                  std::shared_ptr<Countdown> batch) -> QCoro::Task<> {
      if (self) {
        auto task = self->pingOneService(std::move(server), std::move(pool));
        co_await std::move(task);
      }
      // Also counted when the controller is gone, so that the loop wakes, sees that and ends.
      batch->done();
    };
    for (std::size_t i = start; i < end; ++i) startDetached(one(self, servers[i], pool, batch));
    Countdown::Awaiter wait{batch};
    co_await wait;
  }
}

// Gives -2 for a server without an id or not yet measured, 0 while measuring, -1 after a failure,
// and otherwise the reported delay.
int FastConnectController::getServicePing(const VpnService& server) const {
  if (!server.id) return -2;
  const auto it = servicePings_.find(*server.id);
  return it == servicePings_.end() ? -2 : it->second;
}

}  // namespace app

/*
 * Simulates a Mobile Hotspot whose start, stop and configure operations finish on a virtual clock
 * supplied by the caller. A caller lists profiles, gets the manager statics, creates a manager
 * from a profile and begins operations, then polls the returned object for status. No timer thread
 * exists: entry points that care about time first apply the operations already due, so effects
 * show up at the next call. The objects handed out share one State through shared_ptr, which lets
 * them outlive the SimTethering that made them. Tests script failures and outcomes beforehand and
 * read the resulting hotspot back.
 */
#include "host/platform/sim/sim_tethering.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace host::platform {
namespace {

// The value OperationalState reports while the hotspot is off.
constexpr std::int32_t kOperationalOff = 2;
// TetheringOperationStatus 9 also leaves the hotspot on.
constexpr std::int32_t kStartedStatusOther = 9;

enum class OperationKind { kStart, kStop, kConfigure };

}  // namespace

// One mutex guards the changing fields. The two clock and interface callbacks are set in the
// constructor and afterwards called without the mutex, so a callback that takes a lock of its own
// does not nest inside this one.
struct SimTethering::State {
  struct Operation {
    OperationKind kind;
    // Absolute virtual time, not a delay; nothing keeps the operation pending forever.
    std::optional<std::uint64_t> finishes_at;
    std::int32_t ends_in = kAsyncCompleted;
    std::optional<std::int32_t> result_status;
    std::optional<Guid> shares;  // a start: the adapter of the manager's profile
    std::u16string ssid;         // a configuration: the values it applies
    std::u16string passphrase;
    // Stays readable after the operation leaves `pending`, because the SimOperation shares
    // ownership of it.
    bool finished = false;
  };

  std::function<std::uint64_t()> elapsed_ms;
  std::function<bool(std::uint64_t)> interface_exists;

  std::mutex mutex;
  std::vector<SimConnectionProfile> profiles;
  HResult mta_result = kHresultOk;
  int mta_increments = 0;
  bool guid_lookup_fails = false;
  HResult network_information = kHresultOk;
  HResult manager_statics = kHresultOk;
  HResult access_point_create = kHresultOk;
  bool access_point_writes_fail = false;
  bool current_configuration_readable = true;
  bool wifi_on = true;
  // One queue per kind of call, each consumed from the front by SimManager::Begin.
  std::deque<SimTetheringOutcome> starts, stops, configures;
  std::vector<std::shared_ptr<Operation>> pending;
  bool on = false;
  // Can be nothing even while the hotspot is on, if the start came from a profile without a
  // readable adapter.
  std::optional<Guid> shared_adapter;
  std::u16string ssid = u"DESKTOP-SIM 4821";
  std::u16string passphrase = u"k7#Pq2v9";
  int live_managers = 0;
  std::vector<std::string> calls;
  std::function<void(const std::string&)> observer;

  // Records a call; the observer sees it once the mutex is released.
  std::function<void()> RecordLocked(const char* name) {
    calls.emplace_back(name);
    // A no-op rather than an empty std::function, so callers can invoke the result without
    // checking it.
    if (!observer) return [] {};
    // Copies the observer and the name, since OnCall may replace the observer between the unlock
    // and the notification.
    return [observer = observer, call = std::string(name)] { observer(call); };
  }

  // Operations whose time has come finish and change the hotspot, in the order they finish.
  void AdvanceLocked(std::uint64_t now) {
    // Needs the mutex held. Order matters when several are due at once: a start due at 3000 and a
    // stop due at 1500, both first noticed at 4000, apply as stop then start and leave the hotspot
    // on.
    std::vector<std::shared_ptr<Operation>> due;
    for (const auto& op : pending)
      if (op->finishes_at && *op->finishes_at <= now) due.push_back(op);
    // Stable, so operations due at the same millisecond apply in the order they were begun.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
      return *a->finishes_at < *b->finishes_at;
    });
    for (const auto& op : due) {
      op->finished = true;
      // Any other ending finishes the operation but leaves the hotspot as it was.
      if (op->ends_in != kAsyncCompleted) continue;
      if (op->kind == OperationKind::kStart) {
        // The radio counts at completion, not when the start was begun, and overrides whatever
        // status was scripted.
        if (!wifi_on) op->result_status = kSimWifiOffStatus;
        // An absent status equals neither value, so a start whose result cannot be read does not
        // turn the hotspot on.
        if (op->result_status == 0 || op->result_status == kStartedStatusOther) {
          on = true;
          shared_adapter = op->shares;
        }
      } else if (op->kind == OperationKind::kStop) {
        // Unlike a start, a completed stop takes effect whatever its result status; a completed
        // configuration does too.
        on = false;
        shared_adapter.reset();
      } else {
        ssid = op->ssid;
        passphrase = op->passphrase;
      }
    }
    std::erase_if(pending, [](const auto& op) { return op->finished; });
  }

  // Runs `body` with the mutex held, after operations due by now have finished.
  template <class Body>
  auto Locked(Body body) {
    // The clock is read before locking. `body` must not call Locked or otherwise take the mutex,
    // which is not recursive. The plain `auto` return type hands results back by value, so no
    // reference to guarded data leaves the lock.
    const std::uint64_t now = elapsed_ms();
    std::lock_guard lock(mutex);
    AdvanceLocked(now);
    return body();
  }
};

namespace {

using State = SimTethering::State;

// A poller's view of one operation. Asking for the status is itself enough to complete the
// operation once its time has come; destroying this object does not cancel it.
class SimOperation final : public TetheringOperation {
 public:
  SimOperation(std::shared_ptr<State> state, std::shared_ptr<State::Operation> op)
      : state_(std::move(state)), op_(std::move(op)) {}

  std::optional<std::int32_t> Status() override {
    return state_->Locked([&]() -> std::optional<std::int32_t> {
      return op_->finished ? op_->ends_in : kAsyncStarted;
    });
  }

  std::optional<std::int32_t> ResultStatus() override {
    return state_->Locked([&]() -> std::optional<std::int32_t> {
      // GetResults answers only once the operation has completed.
      if (!op_->finished || op_->ends_in != kAsyncCompleted ||
          op_->kind == OperationKind::kConfigure)
        return std::nullopt;
      return op_->result_status;
    });
  }

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<State::Operation> op_;
};

// Holds its own copy of the name and passphrase. Setting them does not touch the hotspot; that
// takes a ConfigureAccessPoint operation that completes.
class SimAccessPoint final : public AccessPointConfiguration {
 public:
  SimAccessPoint(std::shared_ptr<State> state, bool writable, std::optional<std::u16string> ssid,
                 std::optional<std::u16string> passphrase)
      : state_(std::move(state)),
        writable_(writable),
        ssid_(std::move(ssid)),
        passphrase_(std::move(passphrase)) {}

  bool SetSsid(const std::u16string& ssid) override { return Write(ssid_, ssid); }
  bool SetPassphrase(const std::u16string& passphrase) override {
    return Write(passphrase_, passphrase);
  }
  std::optional<std::u16string> Ssid() override { return ssid_; }
  std::optional<std::u16string> Passphrase() override { return passphrase_; }

 private:
  bool Write(std::optional<std::u16string>& field, const std::u16string& value) {
    const bool fails = state_->Locked([&] { return state_->access_point_writes_fail; });
    // A refused write keeps the previous value.
    if (!writable_ || fails) return false;
    field = value;
    return true;
  }

  std::shared_ptr<State> state_;
  bool writable_;
  std::optional<std::u16string> ssid_;
  std::optional<std::u16string> passphrase_;
};

// Begins operations against the shared state, keeping the adapter of the profile it was created
// from so that a start knows what to share.
class SimManager final : public TetheringManager {
 public:
  SimManager(std::shared_ptr<State> state, std::optional<Guid> profile_adapter)
      : state_(std::move(state)), profile_adapter_(profile_adapter) {
    // Construction and destruction both take the mutex, so a manager must not be created, nor its
    // last reference dropped, while the mutex is held.
    std::lock_guard lock(state_->mutex);
    ++state_->live_managers;
  }
  ~SimManager() override {
    std::lock_guard lock(state_->mutex);
    --state_->live_managers;
  }

  std::optional<std::int32_t> OperationalState() override {
    return state_->Locked([&]() -> std::optional<std::int32_t> {
      return state_->on ? kTetheringOn : kOperationalOff;
    });
  }

  HResult StartTethering(std::unique_ptr<TetheringOperation>* operation) override {
    return Begin(OperationKind::kStart, "start", state_->starts, {}, {}, operation);
  }

  HResult StopTethering(std::unique_ptr<TetheringOperation>* operation) override {
    return Begin(OperationKind::kStop, "stop", state_->stops, {}, {}, operation);
  }

  HResult ConfigureAccessPoint(AccessPointConfiguration& configuration,
                               std::unique_ptr<TetheringOperation>* operation) override {
    // The values are copied now, so later edits to `configuration` do not affect the operation. An
    // unreadable value is passed on as an empty string.
    return Begin(OperationKind::kConfigure, "configure", state_->configures,
                 configuration.Ssid().value_or(u""), configuration.Passphrase().value_or(u""),
                 operation);
  }

  std::unique_ptr<AccessPointConfiguration> CurrentAccessPointConfiguration() override {
    return state_->Locked([&]() -> std::unique_ptr<AccessPointConfiguration> {
      if (!state_->current_configuration_readable) return nullptr;
      // Building this under the mutex works because the SimAccessPoint constructor does not lock.
      // The result is a snapshot that later hotspot changes do not reach.
      return std::make_unique<SimAccessPoint>(state_, true, state_->ssid, state_->passphrase);
    });
  }

 private:
  // Common path of the three calls: finish what is due, record the call, take the next scripted
  // outcome and, if the call succeeds, queue an operation. `queue` is a reference into the state,
  // so it is touched only inside the locked block.
  HResult Begin(OperationKind kind, const char* name, std::deque<SimTetheringOutcome>& queue,
                std::u16string ssid, std::u16string passphrase,
                std::unique_ptr<TetheringOperation>* operation) {
    // One reading serves both to finish older operations and to time the new one: a call at 500
    // with a delay of 1000 finishes at 1500.
    const std::uint64_t now = state_->elapsed_ms();
    std::function<void()> notify;
    HResult result = kHresultOk;
    {
      std::lock_guard lock(state_->mutex);
      state_->AdvanceLocked(now);
      notify = state_->RecordLocked(name);
      // With nothing queued the defaults stand: the call succeeds and the operation completes
      // after 1000 ms with status 0.
      SimTetheringOutcome outcome;
      if (!queue.empty()) {
        outcome = queue.front();
        queue.pop_front();
      }
      // A scripted failure still uses up its queue entry and is still recorded, but `*operation`
      // is left untouched.
      result = outcome.call_result;
      if (Succeeded(result)) {
        auto op = std::make_shared<State::Operation>();
        op->kind = kind;
        // A delay of 0 is due at once, yet takes effect at the next call that advances the state,
        // not in this one.
        if (outcome.finishes_after_ms) op->finishes_at = now + *outcome.finishes_after_ms;
        op->ends_in = outcome.ends_in;
        op->result_status = outcome.result_status;
        // Copied into the operation so a start can finish after its manager is gone. It is set for
        // every kind, but only a start reads it.
        op->shares = profile_adapter_;
        op->ssid = std::move(ssid);
        op->passphrase = std::move(passphrase);
        state_->pending.push_back(op);
        *operation = std::make_unique<SimOperation>(state_, op);
      }
    }
    // Runs after the block has released the mutex, so the observer can call back into the
    // simulation.
    notify();
    return result;
  }

  std::shared_ptr<State> state_;
  std::optional<Guid> profile_adapter_;
};

// Carries a copy of the scripted profile, which SimStatics reads back for the capability and
// creation results.
class SimProfile final : public ConnectionProfile {
 public:
  explicit SimProfile(SimConnectionProfile profile) : profile_(std::move(profile)) {}
  std::optional<Guid> NetworkAdapterId() override { return profile_.adapter_id; }
  const SimConnectionProfile& profile() const { return profile_; }

 private:
  SimConnectionProfile profile_;
};

class SimStatics final : public TetheringManagerStatics {
 public:
  explicit SimStatics(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::optional<std::int32_t> CapabilityFromProfile(ConnectionProfile& profile) override {
    // The downcast is unchecked: the profile must be one that this simulation handed out.
    return static_cast<SimProfile&>(profile).profile().capability;
  }

  HResult CreateFromProfile(ConnectionProfile& profile,
                            std::shared_ptr<TetheringManager>* manager) override {
    const auto& scripted = static_cast<SimProfile&>(profile).profile();
    // Locked returns the notification, and the trailing call runs it once the mutex is free. The
    // attempt is recorded even when creation then fails.
    state_->Locked([&] { return state_->RecordLocked("create"); })();
    if (!Succeeded(scripted.create_result)) return scripted.create_result;
    *manager = std::make_shared<SimManager>(state_, scripted.adapter_id);
    return kHresultOk;
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace

SimTethering::SimTethering(std::function<std::uint64_t()> elapsed_ms,
                           std::function<bool(std::uint64_t)> interface_exists)
    : state_(std::make_shared<State>()) {
  state_->elapsed_ms = std::move(elapsed_ms);
  state_->interface_exists = std::move(interface_exists);
}

HResult SimTethering::IncrementMtaUsage() {
  return state_->Locked([&] {
    // Counts attempts, including those scripted to fail.
    ++state_->mta_increments;
    return state_->mta_result;
  });
}

Guid SimTethering::AdapterGuid(std::uint64_t luid) {
  // Spreads the LUID over the GUID: bits 0-31 go to the first field, 32-47 to the second and 48-55
  // to the last byte. For 0x0047000800000001 these are 0x00000001, 0x0008 and 0x47. Bits 56-63 are
  // dropped, so LUIDs differing only there share a GUID.
  Guid guid{static_cast<std::uint32_t>(luid), static_cast<std::uint16_t>(luid >> 32), 0x4f52, {}};
  guid.data4 = {0x8a, 0x56, 0x53, 0x49, 0x4d, 0x00, 0x00, static_cast<std::uint8_t>(luid >> 48)};
  return guid;
}

std::optional<Guid> SimTethering::InterfaceGuidFromLuid(std::uint64_t luid) {
  const bool fails = state_->Locked([&] { return state_->guid_lookup_fails; });
  // The interface callback runs without the mutex and is not called when the lookup is scripted to
  // fail.
  if (fails || !state_->interface_exists(luid)) return std::nullopt;
  return AdapterGuid(luid);
}

HResult SimTethering::ConnectionProfiles(std::vector<std::unique_ptr<ConnectionProfile>>* out) {
  // Does Locked's work by hand because the same `now` must also decide which profiles are listed.
  const std::uint64_t now = state_->elapsed_ms();
  std::function<void()> notify;
  HResult result = kHresultOk;
  {
    std::lock_guard lock(state_->mutex);
    state_->AdvanceLocked(now);
    notify = state_->RecordLocked("profiles");
    result = state_->network_information;
    if (Succeeded(result)) {
      // On failure the caller's vector keeps its old contents.
      out->clear();
      for (const auto& profile : state_->profiles) {
        // A profile is listed from the exact millisecond it appears: one set to 2000 shows at
        // 2000, not at 1999.
        if (profile.appears_at_ms > now) continue;
        // An unreadable profile still takes its place in the list as a null pointer, so callers
        // must check each element.
        out->push_back(profile.readable ? std::make_unique<SimProfile>(profile) : nullptr);
      }
    }
  }
  notify();
  return result;
}

HResult SimTethering::InternetConnectionProfile(std::unique_ptr<ConnectionProfile>* profile) {
  const std::uint64_t now = state_->elapsed_ms();
  std::lock_guard lock(state_->mutex);
  state_->AdvanceLocked(now);
  if (!Succeeded(state_->network_information)) return state_->network_information;
  // Success with a null profile means that no Internet profile has appeared yet. Otherwise the
  // first match in the order added wins, and its `readable` flag is not consulted.
  profile->reset();
  for (const auto& candidate : state_->profiles) {
    if (candidate.internet && candidate.appears_at_ms <= now) {
      *profile = std::make_unique<SimProfile>(candidate);
      break;
    }
  }
  return kHresultOk;
}

HResult SimTethering::ManagerStatics(std::unique_ptr<TetheringManagerStatics>* statics) {
  const HResult result = state_->Locked([&] { return state_->manager_statics; });
  // On failure the caller's pointer is left as it was.
  if (Succeeded(result)) *statics = std::make_unique<SimStatics>(state_);
  return result;
}

HResult SimTethering::CreateAccessPointConfiguration(
    std::unique_ptr<AccessPointConfiguration>* configuration) {
  const HResult result = state_->Locked([&] { return state_->access_point_create; });
  if (Succeeded(result)) *configuration = std::make_unique<SimAccessPoint>(state_, true, u"", u"");
  return result;
}

void SimTethering::AddProfile(SimConnectionProfile profile) {
  state_->Locked([&] { state_->profiles.push_back(std::move(profile)); });
}
void SimTethering::OnCall(std::function<void(const std::string&)> observer) {
  // A notification already prepared keeps its copy of the old observer, which may therefore be
  // called once more after this returns.
  state_->Locked([&] { state_->observer = std::move(observer); });
}
void SimTethering::SetMtaResult(HResult result) {
  state_->Locked([&] { state_->mta_result = result; });
}
void SimTethering::SetGuidLookupFails(bool fails) {
  state_->Locked([&] { state_->guid_lookup_fails = fails; });
}
void SimTethering::SetNetworkInformationResult(HResult result) {
  state_->Locked([&] { state_->network_information = result; });
}
void SimTethering::SetManagerStaticsResult(HResult result) {
  state_->Locked([&] { state_->manager_statics = result; });
}
void SimTethering::SetAccessPointCreateResult(HResult result) {
  state_->Locked([&] { state_->access_point_create = result; });
}
void SimTethering::SetAccessPointWritesFail(bool fail) {
  state_->Locked([&] { state_->access_point_writes_fail = fail; });
}
void SimTethering::SetCurrentConfigurationReadable(bool readable) {
  state_->Locked([&] { state_->current_configuration_readable = readable; });
}
void SimTethering::SetWifiOn(bool on) {
  // Locked first finishes operations already due, so a start due at 1000 still succeeds if the
  // radio is switched off at 1200, even if nobody had polled it.
  state_->Locked([&] { state_->wifi_on = on; });
}
void SimTethering::QueueStart(SimTetheringOutcome outcome) {
  // Affects starts not yet begun; an operation under way keeps the outcome it took.
  state_->Locked([&] { state_->starts.push_back(outcome); });
}
void SimTethering::QueueStop(SimTetheringOutcome outcome) {
  state_->Locked([&] { state_->stops.push_back(outcome); });
}
void SimTethering::QueueConfigure(SimTetheringOutcome outcome) {
  state_->Locked([&] { state_->configures.push_back(outcome); });
}
void SimTethering::ShareUplink(Guid adapter) {
  // Takes effect at once, with no operation and no recorded call. Operations still pending can
  // change the hotspot afterwards.
  state_->Locked([&] {
    state_->on = true;
    state_->shared_adapter = adapter;
  });
}
void SimTethering::SetAccessPoint(std::u16string ssid, std::u16string passphrase) {
  // A configuration still pending replaces these values when it completes.
  state_->Locked([&] {
    state_->ssid = std::move(ssid);
    state_->passphrase = std::move(passphrase);
  });
}

bool SimTethering::HotspotOn() {
  // Like the other inspectors, this applies due operations first, so the answer is current even if
  // nobody polled the operation.
  return state_->Locked([&] { return state_->on; });
}
std::optional<Guid> SimTethering::SharedAdapter() {
  return state_->Locked([&] { return state_->shared_adapter; });
}
std::u16string SimTethering::Ssid() {
  return state_->Locked([&] { return state_->ssid; });
}
std::u16string SimTethering::Passphrase() {
  return state_->Locked([&] { return state_->passphrase; });
}
int SimTethering::MtaIncrements() {
  return state_->Locked([&] { return state_->mta_increments; });
}
int SimTethering::LiveManagers() {
  // Pending operations do not hold their manager, so they do not add to this count.
  return state_->Locked([&] { return state_->live_managers; });
}
std::vector<std::string> SimTethering::Calls() {
  return state_->Locked([&] { return state_->calls; });
}

}  // namespace host::platform

/*
 * Turns method calls from the application into work on the tunnel engines. The handler installed
 * by Register runs DispatchTunnelControlCall, which replies and passes slow work to StartWorker;
 * connect workers then compete for connect_mutex and report through the emitter, while a ping
 * worker carries its reply with it. Everything shares one TunnelChannelCore: running workers and
 * the monitor own it, but the handler sees it only weakly, so a late call finds either a live core
 * or nothing.
 */
#include "host/tunnel_control_channel.h"

#include <utility>

#include "host/connect_envelope.h"
#include "host/secure_wipe.h"
#include "messaging/tunnel_contract.h"

namespace host {

using messaging::EncodableList;
using messaging::EncodableValue;
using messaging::MethodCall;
using messaging::MethodResult;
namespace contract = messaging::tunnel_contract;

// What the channel's workers share; each worker keeps it alive until it ends.
struct TunnelChannelCore {
  // Members are built in the order they are declared, and the monitor takes references to the
  // state and the emitter, so both must stay declared before it. The engines receive the shared
  // state here, before any worker can call them.
  TunnelChannelCore(NativeLog& l, TunnelEngines e, TunnelMonitor::Sleeper s, ComponentCheck c)
      : log(l),
        engines(e),
        sleep(std::move(s)),
        components(std::move(c)),
        emitter(std::make_shared<StateEmitter>(l)),
        monitor(e, state, *emitter) {
    engines.xray.UseConnectLock(state);
    engines.openvpn.UseConnectLock(state);
    engines.awg.UseConnectLock(state);
  }

  void Emit(ConnectionStateCode code) { emitter->EmitConnectionState(code); }

  NativeLog& log;
  TunnelEngines engines;
  TunnelMonitor::Sleeper sleep;
  ComponentCheck components;
  TunnelState state;
  std::shared_ptr<StateEmitter> emitter;
  TunnelMonitor monitor;
  WorkerThreads workers;
  // Kept apart from the workers because the monitor runs until it is told to stop; counted among
  // them, it would keep WaitForWorkers from reaching zero.
  WorkerThreads monitor_thread;
  // Goes back to false when the thread cannot be started, so a later Register tries again.
  std::atomic<bool> monitor_started{false};
  std::stop_source monitor_stop;
  // Null before the first Register and again after Detach.
  std::unique_ptr<messaging::MethodChannel> channel;
};

namespace {

using CorePtr = std::shared_ptr<TunnelChannelCore>;
using ResultHandle = std::shared_ptr<MethodResult>;

// The delay replied when no measurement could be started, for want of a configuration or of a
// thread.
constexpr int32_t kPingFailed = 10000;

// Null when the arguments are not a list or the list is too short, so callers test one pointer for
// either case. It points into the call's arguments; a worker needs its own copy.
const EncodableValue* Item(const EncodableValue& arguments, size_t index) {
  const auto* list = arguments.As<EncodableList>();
  if (!list || list->size() <= index) return nullptr;
  return &(*list)[index];
}

const std::string* TextItem(const EncodableValue& arguments, size_t index) {
  const auto* item = Item(arguments, index);
  return item ? item->As<std::string>() : nullptr;
}

// Starts a detached worker that keeps the core alive while it runs.
template <class Body>
bool StartWorker(const CorePtr& core, Body body) {
  // The captured pointer keeps the reference given to the body valid even after the channel object
  // is destroyed. The lambda is mutable so that the body can move its captured texts out.
  return core->workers.Start([core, body = std::move(body)]() mutable { body(*core); });
}

ConnectionStateCallback EmitterOf(TunnelChannelCore& core) {
  // Holds the emitter and not the core, so an engine may call it after the worker has ended
  // without keeping the core alive.
  return [emitter = core.emitter](ConnectionStateCode code) { emitter->EmitConnectionState(code); };
}

void XrayConnectWorker(TunnelChannelCore& core, std::string envelope) {
  // Never waits: a connect that overlaps another operation is refused at once instead of running
  // later, when the user may no longer expect it.
  std::unique_lock lock(core.state.connect_mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    ChannelLog(core.log, "BUSY: another connect/disconnect still in flight; ignoring");
    core.Emit(kStateFailed);
  } else {
    // The engine starts the new generation itself once past its first checks.
    std::string error;
    if (!core.engines.xray.Connect(envelope, EmitterOf(core), &error))
      core.Emit(core.engines.xray.FailureState());
  }
  // Runs on the busy path too, so this copy of the envelope is cleared whether or not the engine
  // saw it.
  SecureWipe(envelope);
}

void OpenVpnConnectWorker(TunnelChannelCore& core, std::string envelope) {
  std::unique_lock lock(core.state.connect_mutex, std::try_to_lock);
  // Busy: dropped without a word; the running operation's states tell the story.
  if (lock.owns_lock()) {
    std::string error;
    // A failure here is always the fixed failed state, whereas the other two connect workers ask
    // their engine which state to report.
    if (!core.engines.openvpn.Connect(envelope, EmitterOf(core), &error)) core.Emit(kStateFailed);
  }
  SecureWipe(envelope);
}

void AwgConnectWorker(TunnelChannelCore& core, std::string config) {
  std::unique_lock lock(core.state.connect_mutex, std::try_to_lock);
  if (!lock.owns_lock()) {
    ChannelLog(core.log, "BUSY: another connect/disconnect still in flight; ignoring AWG");
    core.Emit(kStateFailed);
  } else {
    // The AWG path opens the new generation here, with the connect lock held and before the engine
    // starts; on the XRAY path the engine does this itself.
    ++core.state.connection_generation;
    if (!core.engines.awg.Connect(config, EmitterOf(core)))
      core.Emit(core.engines.awg.FailureState());
  }
  SecureWipe(config);
}

void RealPingWorker(TunnelChannelCore& core, std::string config, std::string url,
                    ResultHandle result) {
  // No connect lock is taken at this level, so a ping is not refused as busy. The reply goes out
  // before the configuration is wiped, so the wipe does not delay it.
  int32_t delay = core.engines.xray.RealPing(config, url);
  result->Success(EncodableValue(delay));
  SecureWipe(config);
}

void HotspotEnableWorker(TunnelChannelCore& core, bool enable) {
  // Switching off is unconditional; switching on goes ahead only while the XRAY engine reports
  // that it is running.
  if (!enable) {
    core.engines.hotspot.StopHotspot();
  } else if (core.engines.xray.IsRunning()) {
    std::string ignored;
    core.engines.hotspot.StartHotspot(kTunnelAdapterAlias, &ignored);
  } else {
    ChannelLog(core.log, "hotspot enable ignored: no tunnel running");
  }
}

void ConfigureHotspotWorker(TunnelChannelCore& core, std::string ssid, std::string passphrase) {
  core.engines.hotspot.ConfigureHotspot(ssid, passphrase);
  SecureWipe(passphrase);
}

// A worker that cannot be started leaves a trace; for a connect the application also gets 32,
// since the success reply has already gone.
void ReportNoWorker(TunnelChannelCore& core, const char* what, bool is_connect) {
  ChannelLog(core.log, std::string("could not start a worker thread for ") + what);
  if (is_connect) core.Emit(kStateFailed);
}

void DispatchConnectEnvelope(const CorePtr& core, const std::string& envelope,
                             MethodResult& result);

// Hands the worker its own copy of the text (an envelope or a configuration).
void StartConnectWorker(const CorePtr& core, std::string text,
                        void (*worker)(TunnelChannelCore&, std::string), const char* what) {
  // The text is moved through the capture into the worker's parameter. A copy would leave a second
  // full text in the capture, out of reach of the worker's wipe.
  bool started = StartWorker(core, [worker, text = std::move(text)](TunnelChannelCore& c) mutable {
    worker(c, std::move(text));
  });
  if (!started) ReportNoWorker(*core, what, true);
}

// Serves both the stop and the disconnect command. The reply means only that the request arrived;
// DisconnectAll gets the emitter to report with, and a thread that cannot start leaves a log line
// but no state.
void StartDisconnect(const CorePtr& core, MethodResult& result) {
  ChannelLog(core->log, "disconnect received");
  result.Success();
  bool started = StartWorker(
      core, [](TunnelChannelCore& c) { DisconnectAll(c.engines, c.state, *c.emitter, c.log); });
  if (!started) ReportNoWorker(*core, "the disconnect", false);
}

// Each branch answers the result once: here, in DispatchConnectEnvelope, in StartDisconnect or
// from the ping worker. The ping branch may move the result away, so code after the chain must not
// touch it.
void DispatchTunnelControlCall(const CorePtr& core, const MethodCall& call,
                               std::unique_ptr<MethodResult> result) {
  const std::string& method = call.method;
  const bool logged = method != contract::kGetTunTraffic;
  // This line and its partner at the end bracket the dispatch only; a worker started in between
  // may still be running when the second is written. Traffic requests write neither.
  if (logged) core->log.Enqueue("[orvanta/chan] >> " + method);

  if (method == contract::kAmneziaConnect) {
    const std::string* envelope = TextItem(call.arguments, 0);
    if (envelope && !envelope->empty()) {
      DispatchConnectEnvelope(core, *envelope, *result);
    } else {
      result->Error("bad_args", "amneziaConnect expects [envelopeJson]");
    }
  } else if (method == contract::kStopVpnTunnel || method == contract::kAmneziaDisconnect) {
    StartDisconnect(core, *result);
  } else if (method == contract::kAmneziaRequestStatus) {
    // The status travels as an event and the reply stays empty, so it keeps its place among the
    // other emitted states.
    core->Emit(core->state.current_connection_state);
    result->Success();
  } else if (method == contract::kGetTunTraffic) {
    // Received bytes come first, then sent. The two counters are loaded one after the other, so
    // the pair need not be a single snapshot.
    result->Success(EncodableList{EncodableValue(core->state.traffic_rx_bytes.load()),
                                  EncodableValue(core->state.traffic_tx_bytes.load())});
  } else if (method == contract::kGetRealPing) {
    // The configuration is item 1 and the address to probe is item 2; item 0 is not read. A
    // missing address is passed on as empty text.
    const std::string* config = TextItem(call.arguments, 1);
    const std::string* url = TextItem(call.arguments, 2);
    if (config && !config->empty()) {
      // Shared so that the worker and the fallback below can both hold the reply: if no thread
      // starts, this handle can still answer.
      ResultHandle shared(std::move(result));
      bool started = StartWorker(core, [config = *config, url = url ? *url : std::string(),
                                        shared](TunnelChannelCore& c) mutable {
        RealPingWorker(c, std::move(config), std::move(url), std::move(shared));
      });
      if (!started) {
        ReportNoWorker(*core, contract::kGetRealPing, false);
        shared->Success(EncodableValue(kPingFailed));
      }
    } else {
      // A missing or empty configuration is answered as a failed measurement, not as an error, so
      // the caller gets a number either way.
      result->Success(EncodableValue(kPingFailed));
    }
  } else if (method == contract::kSetNotificationLabels) {
    result->Success();
  } else if (method == contract::kNetworkConnectionCheck) {
    result->Success(EncodableValue(true));
  } else if (method == contract::kGetHotspotStatus) {
    auto& hotspot = core->engines.hotspot;
    result->Success(EncodableList{EncodableValue(hotspot.HotspotStatus()),
                                  EncodableValue(hotspot.HotspotSsid()),
                                  EncodableValue(hotspot.HotspotPassphrase())});
  } else if (method == contract::kSetHotspotEnabled) {
    const EncodableValue* item = Item(call.arguments, 0);
    const bool* flag = item ? item->As<bool>() : nullptr;
    // A missing or non-boolean item counts as off, so a malformed call stops the hotspot.
    bool enable = flag && *flag;
    result->Success();
    if (!StartWorker(core, [enable](TunnelChannelCore& c) { HotspotEnableWorker(c, enable); }))
      ReportNoWorker(*core, contract::kSetHotspotEnabled, false);
  } else if (method == contract::kConfigureHotspot) {
    const std::string* ssid = TextItem(call.arguments, 0);
    const std::string* passphrase = TextItem(call.arguments, 1);
    // Only the presence of both texts is checked here; empty ones go on to the hotspot engine.
    if (ssid && passphrase) {
      result->Success();
      bool started =
          StartWorker(core, [ssid = *ssid, passphrase = *passphrase](TunnelChannelCore& c) mutable {
            ConfigureHotspotWorker(c, std::move(ssid), std::move(passphrase));
          });
      if (!started) ReportNoWorker(*core, contract::kConfigureHotspot, false);
    } else {
      result->Error("bad_args", "configureHotspot expects [ssid, pass]");
    }
  } else {
    result->NotImplemented();
  }

  if (logged) core->log.Enqueue("[orvanta/chan] << " + method);
}

// A connect whose outside components are missing is refused before anything starts: the error
// names every missing file, for the application to tell the user.
bool RefusedForMissingComponent(TunnelChannelCore& core, const std::string& protocol,
                                const std::string& envelope, MethodResult& result) {
  // A true result means the error reply has been sent, so the caller must return without answering
  // again.
  if (!core.components) return false;
  const auto missing = core.components(protocol, envelope);
  if (!missing) return false;
  // The two cases have separate error codes. With missing_component the message is just the file
  // names, which the application can put into its own wording.
  if (missing->EngineNotBuilt()) {
    ChannelLog(core.log,
               protocol + " connect refused: the tunnel engines are not part of this build");
    result.Error("engine_unavailable", "the tunnel engines are not part of this build");
  } else {
    ChannelLog(core.log, protocol + " connect refused: " + missing->Names() +
                             (missing->files.size() == 1 ? " is" : " are") +
                             " missing from the program folder");
    result.Error("missing_component", missing->Names());
  }
  return true;
}

void DispatchConnectEnvelope(const CorePtr& core, const std::string& envelope,
                             MethodResult& result) {
  ChannelLog(core->log, "amneziaConnect received");
  const std::string protocol = ReadEnvelopeProtocol(envelope);
  // The comparison is exact, so "xray" is unknown. Unknown protocols skip the component check and
  // end in unsupported_protocol, not in a report of missing files.
  const bool known = protocol == "OPENVPN" || protocol == "XRAY" || protocol == "AWG";
  if (known && RefusedForMissingComponent(*core, protocol, envelope, result)) return;
  if (protocol == "OPENVPN") {
    result.Success();
    StartConnectWorker(core, envelope, OpenVpnConnectWorker, "the OpenVPN connect");
  } else if (protocol == "XRAY") {
    ChannelLog(core->log, "dispatching XRAY");
    result.Success();
    StartConnectWorker(core, envelope, XrayConnectWorker, "the XRAY connect");
  } else if (protocol == "AWG") {
    ChannelLog(core->log, "dispatching AWG");
    std::string config, reason;
    // Built before the reply, so an unusable envelope can still be answered with bad_config and
    // its reason. OPENVPN and XRAY reply first, and their later failures reach the application
    // only as states.
    if (core->engines.awg.BuildAwgConfig(envelope, &config, &reason)) {
      result.Success();
      // Emitted before the worker exists, so it comes ahead of whatever the worker emits; a busy
      // refusal therefore shows as connecting, then failed.
      core->Emit(kStateConnecting);
      StartConnectWorker(core, std::move(config), AwgConnectWorker, "the AWG connect");
    } else {
      // A rejected build may have filled part of the text already.
      SecureWipe(config);
      core->log.Enqueue("[orvanta/chan] AWG config rejected: " + reason);
      result.Error("bad_config", reason);
    }
  } else {
    result.Error("unsupported_protocol", "protocol '" + protocol +
                                             "' is not supported on Windows (AWG, OPENVPN "
                                             "and XRAY are)");
  }
}

}  // namespace

// Only builds the shared core; starting the threads is left to Register.
TunnelControlChannel::TunnelControlChannel(NativeLog& log, TunnelEngines engines,
                                           TunnelMonitor::Sleeper sleep, ComponentCheck components)
    : core_(std::make_shared<TunnelChannelCore>(log, engines, std::move(sleep),
                                                std::move(components))) {}

TunnelControlChannel::~TunnelControlChannel() {
  // The messenger may be gone already: the handler it holds only sees the core weakly.
  core_->monitor_stop.request_stop();
  // The wait is bounded. If the monitor has not ended by then, its own reference keeps the core
  // alive until it does.
  core_->monitor_thread.WaitForIdle(TunnelMonitor::kTickInterval * 5);
}

void TunnelControlChannel::Register(messaging::BinaryMessenger& messenger, UiThreadPoster poster) {
  auto& core = *core_;
  core.emitter->Attach(&messenger, std::move(poster));
  // The exchange returns the old value, so of several calls only the one that finds false starts
  // the thread.
  if (!core.monitor_started.exchange(true)) {
    // The thread owns the core, so the core cannot go away until the monitor has ended; dropping
    // the channel object alone does not end it, which is why the destructor requests the stop.
    bool started = core.monitor_thread.Start([core = core_, stop = core.monitor_stop.get_token()] {
      core->monitor.Run(core->sleep, stop);
    });
    if (!started) {
      core.monitor_started = false;
      ChannelLog(core.log, "could not start the tunnel monitor");
    }
  }
  if (!StartWorker(core_, [](TunnelChannelCore& c) { StartupCleanup(c.engines, c.state, c.log); }))
    ChannelLog(core.log, "could not start the startup cleanup");
  // An existing channel is kept, so call Detach before registering with a different messenger.
  if (!core.channel)
    core.channel = std::make_unique<messaging::MethodChannel>(messenger, kTunnelChannelName);
  // The core owns the channel and the channel holds this handler, so a strong pointer here would
  // form a cycle and the core would never be freed.
  core.channel->SetMethodCallHandler(
      [weak = std::weak_ptr<TunnelChannelCore>(core_)](const MethodCall& call,
                                                       std::unique_ptr<MethodResult> result) {
        if (auto c = weak.lock()) DispatchTunnelControlCall(c, call, std::move(result));
      });
}

void TunnelControlChannel::Detach() {
  auto& core = *core_;
  // The emitter goes first, so sends that are already posted find no messenger. The handler is
  // then removed and the channel destroyed while the messenger still exists.
  core.emitter->Detach();
  if (core.channel) {
    core.channel->SetMethodCallHandler(nullptr);
    core.channel.reset();
  }
}

bool TunnelControlChannel::WaitForWorkers(std::chrono::milliseconds timeout, int remaining) {
  return core_->workers.WaitForIdle(timeout, remaining);
}

// This reference and the monitor's point into the core, so do not keep them beyond the life of the
// channel.
TunnelState& TunnelControlChannel::state() { return core_->state; }
TunnelMonitor& TunnelControlChannel::monitor() { return core_->monitor; }

}  // namespace host

/*
 * Runs the core library as a tunnel and measures delays through it. Connecting validates the
 * configuration, loads the library, writes the completed document to a protected file, starts the
 * core, and waits first for its socks port and then for the adapter. Until the port answers,
 * resources belong to a local scope; afterwards they move to held_ and running_ becomes true, and
 * Stop is the way to release them. A background hotspot thread may also call Stop, so it compares
 * connection generations first. RealPing uses the same library with a temporary file and leaves
 * that state alone.
 */
#include "host/xray/xray_engine.h"

#include <optional>
#include <utility>
#include <vector>

#include "host/executable_path.h"
#include "host/failure_text.h"
#include "host/product_names.h"
#include "host/protected_config_file.h"
#include "host/text.h"
#include "host/xray/bounded_json.h"
#include "host/xray/core_document.h"
#include "host/xray/json_text_member.h"
#include "host/xray/xray_config.h"
#include "messaging/xray_client/observatory.h"

namespace host {
namespace {

constexpr long long kRunXrayMaxMemory = 9223372036854775807LL;
constexpr int kPingTimeout = 12;
// Delay-test file names taken before one is free; a name in use is never overwritten.
constexpr int kPingNameAttempts = 64;

}  // namespace

bool XrayEngine::Connect(const std::string& envelope_text, ConnectionStateCallback on_state,
                         std::string* error) {
  const XrayOutcome failed = TryConnect(envelope_text, on_state);
  if (!failed) return true;
  // The missing adapter has its own state for the caller to show; the other failures share the
  // general one.
  failure_state_ =
      failed->failure == XrayFailure::kNoTunInterface ? kStateAdapterFailed : kStateFailed;
  return Fail(error, XrayFailureText(*failed));
}

XrayOutcome XrayEngine::TryConnect(const std::string& envelope_text,
                                   const ConnectionStateCallback& on_state) {
  using F = XrayFailure;
  // This must come before anything is acquired, so a second connect cannot disturb the first.
  if (running_) return Failed(F::kAlreadyRunning);
  platform_.StartWinsock();

  const auto envelope = ParseBoundedJson(envelope_text);
  if (!envelope.is_object()) return Failed(F::kEnvelopeNotObject);
  const auto data = envelope.find("xray_config_data");
  if (data == envelope.end() || !data->is_object()) return Failed(F::kNoConfigData);
  // The configuration is JSON carried as text inside the envelope, so it is parsed a second time
  // below.
  const auto config_text = JsonTextMember(*data, "config");
  if (!config_text || config_text->empty()) return Failed(F::kConfigEmpty);
  const auto config = ParseBoundedJson(*config_text);
  if (!config.is_object()) return Failed(F::kConfigNotJson);

  const std::int64_t socks_port = FindSocksInboundPort(config);
  // Zero stands for no usable port and a text may yield a negative number, so both end here. After
  // the next test the later cast to 16 bits loses nothing.
  if (socks_port <= 0) return Failed(F::kNoSocksInbound);
  if (socks_port > 65535) return Failed(F::kSocksPortOutOfRange);
  // The refusal comes before the library is loaded or a file written, so a refused configuration
  // leaves neither behind.
  if (auto refused = CoreDocumentRefusal(config)) {
    XrayLog(XrayFailureText(*refused));
    return refused;
  }

  const auto share = envelope.find("shareVpn");
  // Only a JSON true enables sharing; a text "true" or a number 1 does not.
  const bool share_vpn = share != envelope.end() && share->is_boolean() && share->get<bool>();
  const std::vector<std::int32_t> lan_ports = LanSharePorts(config);

  XrayLog("loading libxray.dll");
  std::string load_error;
  if (!libxray_.LoadLibXray(&load_error)) return Failed(F::kLibraryNotLoaded, load_error);
  XrayLog("libxray.dll loaded");
  // The reference stays valid for the rest of the call, because published exports are not
  // unloaded.
  const LibXray::Exports& xray = *libxray_.exports();

  const std::u16string uplink = routes_.PhysicalUplinkAlias(Utf8ToUtf16(kTunnelAdapterAlias));
  const std::string uplink_text = Utf16ToUtf8(std::u16string_view(uplink));
  XrayLog("physical interface detected: '" + uplink_text + "'");

  // One clean-up scope: whatever is acquired below goes again, in reverse order, when a step
  // fails; once the core listens it moves into the running state.
  Acquired acquired;
  const XrayJson completed = CompleteForTun(config, JsonTextMember(envelope, "dns1"),
                                            JsonTextMember(envelope, "dns2"), uplink_text);
  std::string write_error;
  // The file's owner sits in the clean-up scope, so each later early return also gives the file
  // up.
  acquired.config = OwnedFile(
      platform_,
      WriteProtectedConfigFile(platform_, kTunnelConfigFile,
                               completed.dump(-1, ' ', false, XrayJson::error_handler_t::replace),
                               &write_error));
  if (!acquired.config) return Failed(F::kConfigNotWritten, write_error);

  const std::string data_dir = Utf16ToUtf8(std::u16string_view(ExecutableDirectory(platform_)));
  const std::string path_text = Utf16ToUtf8(std::u16string_view(acquired.config.path()));
  // From here on the system changes: a new connection.
  if (connect_state_) ++connect_state_->connection_generation;
  XrayLog("calling LibXrayRunXray (creates the tun adapter, parses geoip.dat)");
  // The library answers with a text: empty means the core started, anything else is its error
  // message.
  const std::string started =
      libxray_.TakeLibraryString(xray.run(data_dir.c_str(), path_text.c_str(), kRunXrayMaxMemory));
  if (!started.empty()) return Failed(F::kCoreNotStarted, started);
  // Set only after a successful start, so a failed one does not lead to a stop call. From here an
  // early return stops the core.
  acquired.core = RunningXrayCore(libxray_);

  XrayLog("xray started; waiting for socks inbound");
  // On a timeout the local scope stops the core and gives up the file. running_ is still false, so
  // Stop would do nothing at this point.
  if (!WaitForLoopbackPort(static_cast<std::uint16_t>(socks_port), kSocksWaitMs))
    return Failed(F::kSocksNotListening);

  {
    // The handover and the flag change under one lock, the same one Stop takes before it touches
    // held_.
    std::lock_guard lock(mutex_);
    held_ = std::move(acquired);
    running_ = true;
  }
  // The callback runs after the lock is released, so it is not called with mutex_ held.
  if (on_state) on_state(kStateConnecting);

  const std::u16string alias = Utf8ToUtf16(kTunnelAdapterAlias);
  for (int attempt = 0; attempt < kAdapterAttempts; ++attempt) {
    // The adapter is looked up by name until it exists. The firewall and hotspot steps wait for
    // that, so an attempt that times out never opens them.
    if (platform_.InterfaceLuidFromAlias(alias)) {
      if (!lan_ports.empty()) {
        XrayLog("opening firewall for LAN share inbounds");
        firewall_.OpenLanShareFirewall(lan_ports);
      }
      if (share_vpn) {
        XrayLog("share enabled; starting Mobile Hotspot on the tunnel");
        // The number is read now and handed to the thread by value; reading it inside the thread
        // could pick up a later connection's number.
        const std::uint64_t generation =
            connect_state_ ? connect_state_->connection_generation.load() : 0;
        hotspot_threads_.Start(
            [this, on_state, generation] { HotspotAfterXray(on_state, generation); });
      }
      XrayLog("connected (tun adapter up, routes installed by xray)");
      if (on_state) on_state(kStateConnected);
      return std::nullopt;
    }
    platform_.Sleep(kAdapterPollMs);
  }
  XrayLog("tun adapter never appeared; see xray.log");
  // What is held now goes the way a disconnect takes it.
  Stop();
  // The core did start here, so the reason given is the missing adapter, which Connect turns into
  // its own state.
  return Failed(F::kNoTunInterface);
}

bool XrayEngine::WaitForLoopbackPort(std::uint16_t port, int timeout_ms) {
  const std::uint64_t start = platform_.TickCount();
  for (;;) {
    // The port is tried before the clock is checked, so even a timeout of 0 gets one attempt.
    if (platform_.ConnectLoopback(port)) return true;
    // Subtracting the start from the current tick gives the elapsed time, so the limit covers the
    // time spent connecting as well as the sleeps.
    if (platform_.TickCount() - start >= static_cast<std::uint64_t>(timeout_ms)) return false;
    platform_.Sleep(kSocksPollMs);
  }
}

void XrayEngine::HotspotAfterXray(ConnectionStateCallback on_state, std::uint64_t generation) {
  std::string ignored;
  if (!hotspot_.StartHotspotFor(kTunnelAdapterAlias, generation, &ignored)) return;
  const LibXray::Exports* xray = libxray_.exports();
  // Nothing is torn down when the connection has already ended or the core still reports running.
  // A library without is_running cannot tell, so the connection is left as it is.
  if (!running_ || !xray || !xray->is_running || xray->is_running() != 0) return;
  // The core died while the hotspot started. Tear down only this connection: under the connect
  // lock, and only when no connect or disconnect came in between.
  std::unique_lock<std::mutex> lock;
  // The lock object is declared outside this block so that it is still held during Stop and the
  // callback. Without a connect state there is nothing to lock or compare.
  if (connect_state_) {
    lock = std::unique_lock(connect_state_->connect_mutex);
    if (connect_state_->connection_generation != generation) return;
  }
  XrayLog("xray core died while the hotspot started; tearing down");
  Stop();
  if (on_state) on_state(kStateFailed);
}

void XrayEngine::Stop() {
  // The exchange lets exactly one of several simultaneous callers do the teardown; the others see
  // false and leave.
  if (!running_.exchange(false)) {
    XrayLog("stop: nothing running");
    return;
  }
  XrayLog("stop: begin");
  // The hotspot is stopped while the tunnel it shares still exists, and before mutex_ is taken.
  hotspot_.StopHotspot();
  std::lock_guard lock(mutex_);
  if (held_) {
    // The core is stopped explicitly so that its end can be logged before the other resources go.
    // It is then empty, so its destructor does not stop it twice.
    held_->core.Stop();
    XrayLog("stop: xray core stopped");
    // The rest in reverse order of acquisition.
    held_.reset();
  }
  routes_.RemoveServerExclusionRoutes();
  firewall_.CloseLanShareFirewall();
}

void XrayEngine::AdapterCounters(int64_t* received, int64_t* sent) {
  // Both outputs are zeroed first, so each early return below leaves defined values. Either
  // pointer may be null.
  if (received) *received = 0;
  if (sent) *sent = 0;
  if (!running_) return;
  const auto luid = platform_.InterfaceLuidFromAlias(Utf8ToUtf16(kTunnelAdapterAlias));
  if (!luid) return;
  const auto octets = platform_.InterfaceCounters(*luid);
  if (!octets) return;
  if (received) *received = static_cast<int64_t>(octets->received);
  if (sent) *sent = static_cast<int64_t>(octets->sent);
}

int32_t XrayEngine::RealPing(const std::string& config, const std::string& url) {
  if (config.empty()) return kPingFailed;
  // The core fetches the URL from this process: judged as the observatory's are ("" is the
  // core's own).
  try {
    if (!url.empty()) messaging::xray_client::ProbeUrl()(XrayJson(url), "url");
  } catch (const messaging::xray_client::Refused&) {
    return kPingFailed;
  }
  // The configuration is turned into its delay-test document before the library is loaded, so an
  // unusable one fails early.
  const std::optional<std::string> document = PingCoreDocument(config);
  if (!document) return kPingFailed;
  if (!libxray_.LoadLibXray(nullptr)) return kPingFailed;
  // This export is not among those checked at load time, so it can be missing from a library that
  // loaded well.
  const LibXray::PingOutboundFn ping = libxray_.PingOutbound();
  if (!ping) return kPingFailed;
  // libxray opens the file by path in this elevated process: in the protected folder only.
  const std::u16string folder = PrepareProtectedDataFolder(platform_, nullptr);
  if (folder.empty()) return kPingFailed;

  // The file holds credentials: made new (never over another file) with the descriptor of the
  // configuration file, and deleted after use.
  std::u16string path;
  for (int attempt = 0; attempt < kPingNameAttempts && path.empty(); ++attempt) {
    // The atomic increment gives simultaneous tests different numbers, and the process id in the
    // name keeps two processes apart.
    const std::uint32_t n = ping_counter_.fetch_add(1);
    const std::u16string candidate = folder + kPingConfigPrefix +
                                     Utf8ToUtf16(std::to_string(platform_.ProcessId())) + u"-" +
                                     Utf8ToUtf16(std::to_string(n)) + u".json";
    const auto written = platform_.CreateProtectedFile(candidate, kProtectedConfigSddl, *document);
    if (written.ok()) {
      path = candidate;
    } else if (written.error != 80) {  // anything but ERROR_FILE_EXISTS
      return kPingFailed;
    }
  }
  if (path.empty()) return kPingFailed;

  const std::string data_dir = Utf16ToUtf8(std::u16string_view(ExecutableDirectory(platform_)));
  const std::string path_text = Utf16ToUtf8(std::u16string_view(path));
  const std::string answer = libxray_.TakeLibraryString(
      ping(data_dir.c_str(), path_text.c_str(), kPingTimeout, url.c_str()));
  // The file is removed only after the library call has returned, since the library reads it by
  // path, and before the answer is judged, so an unreadable answer leaves no file either.
  platform_.RemoveProtectedFile(path);
  return ParsePingAnswer(answer).value_or(kPingFailed);
}

}  // namespace host

/*
 * Stands in for the host's tunnel engines, hotspot, routes and firewall so that a test decides
 * each answer and can look up afterwards what was asked. A test sets the outcome flags, counters
 * and hooks, hands engines() to the channel, then reads the recorded calls and counts. Where a
 * connect, stop or removal has a hook, it runs before the outcome is read or the state changes, so
 * it can stall the call or still alter its result. Flags and counts are atomic and the recorded
 * lists sit behind a mutex, because the test and the channel's threads may touch them at once.
 */
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/tunnel_engines.h"

namespace host_test {

// Engines whose answers a test scripts, recording what the channel asked of them. A hook may
// stall a call (a Gate) to hold the connect lock.
struct ScriptedXray : host::XrayTunnelEngine {
  // Read after during_connect returns, so the hook can decide the outcome of the very call it runs
  // in.
  std::atomic<bool> connect_succeeds{true};
  std::atomic<bool> running{false};
  std::atomic<int64_t> rx{0}, tx{0};
  std::atomic<int32_t> ping{42};
  std::function<void()> during_connect;
  std::function<void()> during_ping;
  std::function<void()> during_stop;
  // Guards envelopes and pings. A test that reads them while calls may still run must hold it too.
  std::mutex mutex;
  std::vector<std::string> envelopes, pings;
  std::atomic<int> stops{0};

  bool Connect(const std::string& envelope, host::ConnectionStateCallback on_state,
               std::string* error) override {
    {
      std::lock_guard lock(mutex);
      envelopes.push_back(envelope);
    }
    // Runs with the mutex released, so a connect stalled here does not keep RealPing from
    // recording its own call.
    if (during_connect) during_connect();
    if (!connect_succeeds) {
      *error = "scripted failure";
      return false;
    }
    on_state(host::kStateConnecting);
    // Set between the two reports: a callback for kStateConnecting still sees the engine stopped,
    // one for kStateConnected sees it running.
    running = true;
    on_state(host::kStateConnected);
    return true;
  }
  bool IsRunning() override { return running; }
  int32_t RealPing(const std::string& config, const std::string& url) override {
    // Nothing is recorded until the hook returns, so a stalled ping is not yet in pings.
    if (during_ping) during_ping();
    std::lock_guard lock(mutex);
    pings.push_back(config + "|" + url);
    return ping;
  }
  void AdapterCounters(int64_t* received, int64_t* sent) override {
    *received = rx;
    *sent = tx;
  }
  void Stop() override {
    if (during_stop) during_stop();
    ++stops;
    running = false;
  }
};

struct ScriptedOpenVpn : host::OpenVpnEngine {
  std::atomic<bool> connect_succeeds{true};
  std::atomic<bool> running{false};
  std::atomic<int64_t> rx{0}, tx{0};
  std::function<void()> during_connect;
  std::function<void()> during_stop;
  std::atomic<int> connects{0}, stops{0};

  bool Connect(const std::string&, host::ConnectionStateCallback on_state,
               std::string* error) override {
    ++connects;
    if (during_connect) during_connect();
    if (!connect_succeeds) {
      *error = "scripted failure";
      return false;
    }
    // Running is set before the only report, and kStateConnected is never sent from here. A test
    // that needs it must bring it about in another way.
    running = true;
    on_state(host::kStateConnecting);
    return true;
  }
  bool IsRunning() override { return running; }
  void Counters(int64_t* received, int64_t* sent) override {
    *received = rx;
    *sent = tx;
  }
  void Stop() override {
    if (during_stop) during_stop();
    ++stops;
    running = false;
  }
};

struct ScriptedAwg : host::AwgTunnel {
  std::atomic<bool> build_succeeds{true};
  std::atomic<bool> connect_succeeds{true};
  std::atomic<ServiceState> service{kServiceAbsentOrStopped};
  std::atomic<bool> traffic_readable{true};
  std::atomic<int64_t> rx{0}, tx{0};
  std::function<void()> during_connect;
  std::function<void()> during_traffic_query;
  std::function<void()> during_removal;
  std::atomic<int> connects{0}, removals{0}, leftover_removals{0};
  std::mutex mutex;
  std::vector<std::string> configs;

  bool BuildAwgConfig(const std::string& envelope, std::string* config,
                      std::string* reason) override {
    // On failure only reason is written and config keeps what it held.
    if (!build_succeeds) {
      *reason = "missing [Interface] private key";
      return false;
    }
    *config = "[Interface]\n# from " + envelope;
    return true;
  }
  bool Connect(const std::string& config, host::ConnectionStateCallback on_state) override {
    ++connects;
    {
      std::lock_guard lock(mutex);
      configs.push_back(config);
    }
    if (during_connect) during_connect();
    if (!connect_succeeds) return false;
    // The service counts as running before the state is reported, so a query made from the
    // callback agrees with it.
    service = kServiceRunning;
    on_state(host::kStateConnected);
    return true;
  }
  ServiceState QueryTunnelServiceState() override { return service; }
  bool QueryAwgTraffic(int64_t* received, int64_t* sent) override {
    if (during_traffic_query) during_traffic_query();
    // An unreadable query leaves both outputs untouched.
    if (!traffic_readable) return false;
    *received = rx;
    *sent = tx;
    return true;
  }
  bool RemoveTunnelService(std::string*) override {
    // The service keeps its former state while the hook runs, so a stalled removal still looks
    // like a present tunnel.
    if (during_removal) during_removal();
    ++removals;
    service = kServiceAbsentOrStopped;
    return true;
  }
  void RemoveLeftoverTunnel() override {
    // Counted apart from removals and without a hook, so a test can tell cleanup from a
    // disconnect.
    ++leftover_removals;
    service = kServiceAbsentOrStopped;
  }
};

struct ScriptedHotspot : host::HotspotControl {
  std::atomic<int32_t> status{0};
  std::mutex mutex;
  std::vector<std::string> calls;

  void Record(std::string call) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
  }
  // Returns a copy taken under the lock, so the caller can examine it while further calls are
  // recorded.
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }
  int32_t HotspotStatus() override { return status; }
  std::string HotspotSsid() override { return "OrvantaNet"; }
  std::string HotspotPassphrase() override { return "s3cret-pass"; }
  bool StartHotspot(const std::string& alias, std::string*) override {
    Record("start " + alias);
    return true;
  }
  void StopHotspot() override { Record("stop"); }
  void ConfigureHotspot(const std::string& ssid, const std::string& passphrase) override {
    Record("configure " + ssid + "/" + passphrase);
  }
};

struct ScriptedRoutes : host::ExclusionRoutes {
  std::atomic<int> removals{0};
  void RemoveServerExclusionRoutes() override { ++removals; }
};

struct ScriptedFirewall : host::LanShareRules {
  std::atomic<int> leftover_removals{0};
  void RemoveLeftoverRules() override { ++leftover_removals; }
};

struct ScriptedEngines {
  ScriptedXray xray;
  ScriptedOpenVpn openvpn;
  ScriptedAwg awg;
  ScriptedHotspot hotspot;
  ScriptedRoutes routes;
  ScriptedFirewall firewall;
  // The result refers to these members, so this object must outlive whatever uses it.
  host::TunnelEngines engines() { return {xray, openvpn, awg, hotspot, routes, firewall}; }
};

}  // namespace host_test

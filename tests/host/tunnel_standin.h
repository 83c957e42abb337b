/*
 * Lets host tests run the program's tunnel-service mode against a simulated Windows and a
 * scriptable tunnel library. The constructor loads the library, hands it a table of callbacks and
 * registers a service program that splits its command line and enters RunTunnelServiceMode.
 * WireGuardTunnelService in the library then reports state, adds the adapter and serves the pipe
 * through those callbacks, which forward to SimWindows. Its result, delays and refusal are read
 * once as it starts, so they must be scripted before the service; the UAPI reply is read at each
 * request.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/awg/tunnel_service_mode.h"
#include "host/platform/sim/host_services.h"
#include "host/platform/sim/sim_windows.h"
#include "host/protected_config_file.h"

namespace host_test {

inline const std::u16string kSimProgram = u"C:\\Program Files\\Orvanta\\Orvanta.exe";
inline const std::u16string kSimTunnelDll = u"C:\\Program Files\\Orvanta\\tunnel.dll";
inline const std::u16string kSimProtectedFolder = u"C:\\Program Files\\Orvanta\\protected";
inline const std::u16string kSimConfigPath = u"C:\\Program Files\\Orvanta\\protected\\tunnel.conf";
inline const std::u16string kSimAwgLog = u"C:\\Program Files\\Orvanta\\protected\\awg.log";
inline constexpr std::uint64_t kSimTunnelLuid = 0x7700;

// The configuration file as the window process leaves it: in the protected folder, owned by
// the Administrators, with the protected descriptor.
inline void AddConfigFile(host::platform::SimWindows& windows, const std::string& content) {
  windows.AddFile(kSimConfigPath, content, std::string(host::kProtectedConfigSddl));
}

// The arguments of a command line: blank-separated, double quotes grouping.
inline std::vector<std::u16string> SplitCommandLine(const std::u16string& line) {
  // Quotes are dropped but mark an argument as present, so `a "" "b c"` gives three: a, an empty
  // one, and b c. Backslashes are ordinary characters, and an unclosed quote runs to the end of
  // the line.
  std::vector<std::u16string> arguments;
  std::u16string current;
  bool quoted = false, any = false;
  for (char16_t c : line) {
    if (c == u'"') {
      quoted = !quoted;
      any = true;
    } else if (c == u' ' && !quoted) {
      if (any) arguments.push_back(current);
      current.clear();
      any = false;
    } else {
      current.push_back(c);
      any = true;
    }
  }
  if (any) arguments.push_back(current);
  return arguments;
}

// The stand-in tunnel library as the simulated service's library: loaded by the test too (the
// same instance the service process loads), attached to the simulated Windows side, and the
// program itself installed as the service's executable, running the tunnel-service mode.
class TunnelStandIn {
 public:
  TunnelStandIn(const std::string& path, host::platform::SimWindows& windows)
      : windows_(windows), library_(host::platform::host_services::LoadLibraryFile(path)) {
    // The library's state is global to the loaded instance, so values left by an earlier user are
    // cleared before attaching.
    Script("reset", "");
    host_ = {this,        &ReportRunning, &ReportPending, &WaitForStop,
             &AddAdapter, &RemoveAdapter, &ServePipe,     &StopPipe};
    // The library keeps this pointer, not a copy, so host_ must stay at one address until it is
    // detached; hence the deleted copy operations.
    Symbol<void (*)(const Host*)>("OrvantaTunnelStandInAttach")(&host_);
    windows.InstallLibrary(kSimTunnelDll, path);
    windows.InstallServiceProgram(
        kSimProgram, [this, &windows](const std::u16string& command_line) {
          if (before_service) before_service();
          auto arguments = SplitCommandLine(command_line);
          // The first argument is the program's own path, not an option.
          if (!arguments.empty()) arguments.erase(arguments.begin());
          const auto config = host::FindTunnelServiceArgument(arguments);
          if (!config) return 1u;
          return static_cast<std::uint32_t>(host::RunTunnelServiceMode(windows, *config));
        });
  }
  ~TunnelStandIn() {
    // Services stop first because a running one still uses host_ and the library's code; only then
    // is the table detached and the library released.
    windows_.StopServicePrograms();
    Symbol<void (*)(const Host*)>("OrvantaTunnelStandInAttach")(nullptr);
    Script("reset", "");
    host::platform::host_services::FreeLibraryFile(library_);
  }
  TunnelStandIn(const TunnelStandIn&) = delete;
  TunnelStandIn& operator=(const TunnelStandIn&) = delete;

  bool loaded() const { return library_ != nullptr; }
  // Hooks for tests that hold a thread at a point: run before the service program starts its
  // work, and before each UAPI request is answered. Set them before anything runs.
  std::function<void()> before_service;
  std::function<void()> before_answer;
  // Flags are on only for "1"; the *_ms keys need a decimal number, and unknown keys are ignored.
  void Script(const char* key, const std::string& value) {
    Symbol<void (*)(const char*, const char*)>("OrvantaStandInScript")(key, value.c_str());
  }
  // Gives -1 for a name the library does not count.
  long long Count(const char* what) {
    return Symbol<long long (*)(const char*)>("OrvantaStandInCount")(what);
  }
  std::string Text(const char* what) {
    // The library cuts longer text to 65535 characters plus the terminator.
    std::vector<char> buffer(1 << 16);
    Symbol<void (*)(const char*, char*, int)>("OrvantaStandInText")(
        what, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
  }

 private:
  // Must match OrvantaTunnelHost in the library member for member, since the table crosses as a
  // bare pointer.
  struct Host {
    void* context;
    void (*report_running)(void*, unsigned);
    void (*report_pending)(void*, unsigned);
    void (*wait_for_stop)(void*);
    void (*add_adapter)(void*, const char16_t*, unsigned);
    void (*remove_adapter)(void*, const char16_t*);
    void (*serve_pipe)(void*, const char16_t*);
    void (*stop_pipe)(void*, const char16_t*);
  };
  static TunnelStandIn& Self(void* context) { return *static_cast<TunnelStandIn*>(context); }
  static void ReportRunning(void* c, unsigned after) {
    Self(c).windows_.ServiceReportRunning(after);
  }
  static void ReportPending(void* c, unsigned hint) { Self(c).windows_.ServiceReportPending(hint); }
  static void WaitForStop(void* c) { Self(c).windows_.ServiceWaitForStopRequest(); }
  static void AddAdapter(void* c, const char16_t* alias, unsigned after) {
    auto& windows = Self(c).windows_;
    // The delay is relative, the schedule absolute: 500 requested at 2000 elapsed becomes 2500.
    windows.ScheduleInterface({kSimTunnelLuid, 77, alias, true, 5, {}},
                              windows.ElapsedMs() + after);
  }
  // Removal goes by the LUID AddAdapter used, so the alias is not needed.
  static void RemoveAdapter(void* c, const char16_t*) {
    Self(c).windows_.WithNetwork(
        [](host::platform::SimNetwork& n) { return n.RemoveInterface(kSimTunnelLuid); });
  }
  static void ServePipe(void* c, const char16_t* path) {
    auto& self = Self(c);
    self.windows_.ServePipe(path,
                            [&self](const std::string& request) -> std::optional<std::string> {
                              // Runs before the library takes its mutex, so a held hook does not
                              // block Script or Count.
                              if (self.before_answer) self.before_answer();
                              using Answer = long (*)(const char*, char*, long);
                              const auto answer = self.Symbol<Answer>("OrvantaTunnelStandInAnswer");
                              // The null buffer asks for the length and counts the request; the
                              // second call only copies. Anything but "get=1\n\n", or a silent
                              // tunnel, gives -1 and so no reply.
                              const long length = answer(request.c_str(), nullptr, 0);
                              if (length < 0) return std::nullopt;
                              std::string reply(static_cast<std::size_t>(length), '\0');
                              answer(request.c_str(), reply.data(), length);
                              return reply;
                            });
  }
  static void StopPipe(void* c, const char16_t* path) { Self(c).windows_.StopServingPipe(path); }

  template <class Fn>
  Fn Symbol(const char* name) {
    // Nothing checks Fn against the export, so each caller's signature must be kept equal to the
    // library's.
    return reinterpret_cast<Fn>(host::platform::host_services::LibrarySymbol(library_, name));
  }

  host::platform::SimWindows& windows_;
  void* library_;
  Host host_{};
};

}  // namespace host_test

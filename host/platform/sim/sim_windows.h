#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/platform/platform.h"
#include "host/platform/sim/sim_file_system.h"
#include "host/platform/sim/sim_network.h"
#include "host/platform/sim/sim_tethering.h"

namespace host::platform {

// Calls of the simulated Windows side that a test can make fail.
enum class SimFault {
  kResolveLocalAppData,  // SHGetKnownFolderPath
  kCreateFolder,         // CreateDirectoryW
  kSecurityDescriptor,   // ConvertStringSecurityDescriptorToSecurityDescriptorW
  kDeleteFile,           // DeleteFileW
  kCreateFile,           // CreateFileW
  kWriteFile,            // WriteFile (may write some bytes first)
  kModulePath,           // GetModuleFileNameW
};

// How a simulated program run ends: its exit code after it ran for that long, or never.
struct SimProcessOutcome {
  std::uint32_t exit_code = 0;
  std::optional<std::uint32_t> runs_for_ms = 0;  // nothing: it never ends
};

// One start of a program, as the simulated Windows saw it.
struct SimProcessRun {
  std::u16string application;
  std::u16string command_line;
  std::uint32_t timeout_ms = 0;
};

// The Windows side in memory: a file system, the known folder, the program's module path, a
// local clock that only moves when told (or slept on), per-thread last errors, and captured
// standard-error and debugger output. Tests script it and inspect what it holds. Thread-safe.
class SimWindows final : public Platform {
 public:
  static constexpr char16_t kDefaultLocalAppData[] = u"C:\\Users\\sim\\AppData\\Local";
  static constexpr char16_t kDefaultModulePath[] = u"C:\\Program Files\\Orvanta\\Orvanta.exe";

  SimWindows();

  // --- Platform
  std::optional<std::u16string> LocalAppDataFolder() override;
  bool CreateFolder(const std::u16string& path) override;
  ProtectedFileResult WriteProtectedFile(const std::u16string& path, std::string_view sddl,
                                         std::string_view content) override;
  ProtectedFileResult CreateProtectedFile(const std::u16string& path, std::string_view sddl,
                                          std::string_view content) override;
  bool RemoveFile(const std::u16string& path) override;
  std::optional<std::u16string> TempFolder() override;
  std::uint32_t ProcessId() override;
  std::uint64_t TickCount() override;
  LibraryHandle LoadDynamicLibrary(const std::u16string& path) override;
  void* DynamicLibraryExport(LibraryHandle library, const char* name) override;
  void FreeDynamicLibrary(LibraryHandle library) override;
  bool ConnectLoopback(std::uint16_t port) override;
  std::u16string ModulePath() override;
  std::uint32_t LastError() override;
  void Sleep(std::uint32_t milliseconds) override;
  void DebugOutput(std::string_view text) override;
  LocalTime Now() override;
  void WriteStdErr(std::string_view text) override;
  void FlushStdErr() override;
  std::optional<BestRoute> FindBestRoute(Ipv4Address destination) override;
  std::uint32_t CreateRoute(const ForwardRow& row) override;
  std::uint32_t DeleteRoute(const ForwardRow& row) override;
  std::optional<std::vector<ForwardRow>> ForwardTable(AddressFamily family) override;
  std::optional<std::uint64_t> InterfaceLuidFromAlias(const std::u16string& alias) override;
  std::optional<std::u16string> InterfaceAliasFromLuid(std::uint64_t luid) override;
  std::optional<IpInterfaceEntry> Ipv4InterfaceEntry(std::uint64_t luid) override;
  std::optional<InterfaceOctets> InterfaceCounters(std::uint64_t luid) override;
  bool StartWinsock() override;
  std::optional<std::vector<Ipv4Address>> ResolveIpv4(const std::string& host) override;
  std::u16string SystemFolder() override;
  std::optional<std::uint32_t> RunHiddenProcess(const std::u16string& application,
                                                const std::u16string& command_line,
                                                std::uint32_t timeout_ms) override;
  // The simulated Mobile Hotspot, on this side's virtual time; tests script it here too.
  SimTethering& Tethering() override { return tethering_; }

  // --- Scripting
  static constexpr char16_t kSystemFolder[] = u"C:\\Windows\\system32";
  // The network side; call only through WithNetwork, which holds the lock.
  template <class Body>
  auto WithNetwork(Body body) {
    std::lock_guard lock(mutex_);
    AdvanceNetworkLocked();
    return body(network_);
  }
  // The interface appears once `at_elapsed_ms` of virtual time have passed (as a TUN adapter
  // does some time after its driver was asked for it); never, when never asked for.
  void ScheduleInterface(SimNetwork::Interface interface, std::uint64_t at_elapsed_ms);
  // A library file at `path` whose code is the host system's library at `host_path`.
  void InstallLibrary(const std::u16string& path, std::string host_path);
  void SetTempFolder(std::optional<std::u16string> folder);
  static constexpr char16_t kDefaultTempFolder[] = u"C:\\Users\\sim\\AppData\\Local\\Temp\\";
  static constexpr std::uint32_t kProcessId = 4242;
  // Real time: sleeps take as long as asked and the tick count follows the steady clock (for
  // measurements that include real outside code). Off by default: time is virtual.
  void SetRealTime(bool real);
  // Forward tables that cannot be read (GetIpForwardTable2 fails).
  void SetForwardTableFails(bool fails);
  // Installs a program at `path` (a file appears there); each run asks `behaviour`.
  void InstallProgram(const std::u16string& path,
                      std::function<SimProcessOutcome(const std::u16string&)> behaviour);
  // The next call of that kind fails with `error`; a failing write first writes
  // `bytes_written` bytes. Several faults of one kind are used up in order.
  void InjectFault(SimFault fault, std::uint32_t error, std::size_t bytes_written = 0);
  // Nothing: the known folder cannot be resolved at all. The folder is created when missing.
  void SetLocalAppData(std::optional<std::u16string> folder);
  void SetModulePath(std::u16string path);
  void SetLocalTime(const LocalTime& time);
  void SetLastError(std::uint32_t error);  // for the calling thread
  void AddFolders(const std::u16string& path);
  void AddFile(const std::u16string& path, std::string content, std::string security = {});
  void AddReparsePoint(const std::u16string& path, std::u16string target);

  // --- Inspection
  std::optional<SimFileSystem::Entry> Entry(const std::u16string& path) const;
  bool Exists(const std::u16string& path) const;
  std::string StdErrFlushed() const;  // what reached the console by the last flush
  std::string StdErrPending() const;  // written but not yet flushed
  int StdErrFlushCount() const;
  std::vector<std::string> DebugOutputs() const;
  std::vector<std::uint32_t> Sleeps() const;
  std::vector<std::uint32_t> ModulePathQueries() const;  // buffer sizes asked for
  std::vector<SimProcessRun> ProcessRuns() const;
  int LibraryLoads() const;  // successful loads so far
  // Milliseconds of virtual time since the simulation began.
  std::uint64_t ElapsedMs() const;

 private:
  struct Fault {
    std::uint32_t error;
    std::size_t bytes_written;
  };
  using LocalClock = std::chrono::local_time<std::chrono::milliseconds>;

  std::optional<Fault> TakeFault(SimFault fault);  // mutex held
  ProtectedFileResult WriteProtectedLocked(const std::u16string& path, std::string_view sddl,
                                           std::string_view content, bool replace);
  void AdvanceNetworkLocked();               // mutex held: interfaces whose time has come appear
  void SetErrorLocked(std::uint32_t error);  // mutex held

  mutable std::mutex mutex_;
  SimFileSystem files_;
  std::optional<std::u16string> local_app_data_;
  std::u16string module_path_;
  LocalClock clock_;
  std::map<std::thread::id, std::uint32_t> last_errors_;
  std::map<SimFault, std::deque<Fault>> faults_;
  std::string stderr_flushed_;
  std::string stderr_pending_;
  int stderr_flushes_ = 0;
  std::vector<std::string> debug_outputs_;
  std::vector<std::uint32_t> sleeps_;
  std::vector<std::uint32_t> module_path_queries_;
  SimNetwork network_;
  bool forward_table_fails_ = false;
  bool winsock_started_ = false;
  std::uint64_t elapsed_ms_ = 0;
  std::map<std::u16string, std::function<SimProcessOutcome(const std::u16string&)>> programs_;
  std::vector<SimProcessRun> process_runs_;
  std::vector<std::pair<SimNetwork::Interface, std::uint64_t>> scheduled_interfaces_;
  std::map<std::u16string, std::string> libraries_;  // by lower-case path
  std::optional<std::u16string> temp_folder_;
  bool real_time_ = false;
  int library_loads_ = 0;
  std::chrono::steady_clock::time_point real_start_ = std::chrono::steady_clock::now();
  SimTethering tethering_{
      [this] { return TickCount(); },
      [this](std::uint64_t luid) { return InterfaceAliasFromLuid(luid).has_value(); }};
};

}  // namespace host::platform

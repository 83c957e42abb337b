#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/platform/platform.h"
#include "host/platform/sim/sim_file_system.h"
#include "host/platform/sim/sim_jobs.h"
#include "host/platform/sim/sim_network.h"
#include "host/platform/sim/sim_services.h"
#include "host/platform/sim/sim_tethering.h"

namespace host::platform {

// Calls of the simulated Windows side that a test can make fail.
enum class SimFault {
  kResolveLocalAppData,  // SHGetKnownFolderPath (FOLDERID_LocalAppData)
  kResolveProgramData,   // SHGetKnownFolderPath (FOLDERID_ProgramData)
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

// One call of the simulated Windows side that opens, makes, deletes or loads a file or folder
// by its path, as the program made it.
struct SimFileOp {
  std::string call;  // the Platform call's name
  std::u16string path;
};

// The Windows side in memory: a file system, the known folder, the program's module path, a
// local clock that only moves when told (or slept on), per-thread last errors, and captured
// standard-error and debugger output. Tests script it and inspect what it holds. Thread-safe.
class SimWindows final : public Platform {
 public:
  static constexpr char16_t kDefaultLocalAppData[] = u"C:\\Users\\sim\\AppData\\Local";
  static constexpr char16_t kProgramDataFolder[] = u"C:\\ProgramData";
  static constexpr char16_t kDefaultModulePath[] = u"C:\\Program Files\\Orvanta\\Orvanta.exe";
  // The signed-in user, who owns the profile folder (C:\Users\sim) and what is below it.
  static constexpr char kUserSid[] = "S-1-5-21-1-2-3-1001";

  SimWindows();
  // Real children still running are killed with their process groups; every service program
  // still running is asked to stop and its thread joined.
  ~SimWindows() override;
  SimWindows(const SimWindows&) = delete;
  SimWindows& operator=(const SimWindows&) = delete;

  // --- Platform
#include "host/platform/platform_overrides.inc"

  // The simulated Mobile Hotspot, on this side's virtual time; tests script it here too.
  SimTethering& Tethering() override { return tethering_; }

  // --- Scripting of children in jobs
  // A program file at `path`; each start asks `behaviour` with its command line.
  void InstallJobProgram(const std::u16string& path,
                         std::function<SimChildBehaviour(const std::u16string&)> behaviour);
  // A program file at `path` whose starts run the host program `host_program` for real (not
  // available when the simulation itself runs on Windows: the start then fails).
  void InstallRealProgram(const std::u16string& path, std::string host_program);
  // The host folder that stands for the Windows file system when a real program starts.
  void SetHostMirror(std::string folder);
  // Where a Windows path lies under the host mirror.
  std::string HostMirrorPath(const std::u16string& windows_path) const;
  void InjectJobFault(SimJobFault fault, std::uint32_t error);
  // The random generator's next bytes come from `bytes`, as far as they go, and then again
  // from the host's generator.
  void QueueRandomBytes(std::string bytes);
  std::vector<SimChildLaunch> ChildLaunches() const;
  // Children that have been started and have not ended.
  int LiveChildren();
  // Handles of jobs, processes and threads not closed yet.
  int OpenJobHandles() const;
  int OpenProcessHandles() const;
  // The host process id of a real child; -1 for a scripted one.
  int RealChildPid(ProcessHandle process) const;

  // Services: scripting and inspection. A service whose command line starts with the quoted
  // path of an installed program runs that program on a thread of its own when started; the
  // start returns once the program has reported to the manager (or fails with 1053 when it
  // ended first). While a program runs and is not waiting for its stop request, a sleep or a
  // status query of any other thread waits for it, so neither virtual time nor a look at the
  // service overtakes what the program does at once.
  void InstallServiceProgram(const std::u16string& path, SimServiceProgram program);
  // The next call of that kind fails with `error`.
  enum class ServiceFault { kOpenManager, kCreate, kStart };
  void InjectServiceFault(ServiceFault fault, std::uint32_t error);
  // From a service program's thread: the service reports RUNNING, taking effect once
  // `after_ms` of virtual time have passed; or it stays START_PENDING with that wait hint.
  void ServiceReportRunning(std::uint32_t after_ms);
  void ServiceReportPending(std::uint32_t wait_hint_ms);
  // From a service program's thread: waits for the stop request (the service is then
  // STOP_PENDING until its program returns).
  void ServiceWaitForStopRequest();
  std::optional<SimServicesState::Service> FindService(const std::u16string& name) const;
  int OpenServiceHandles() const;
  // True when every service program has returned before the (real) time-out.
  bool WaitForServicePrograms(std::chrono::milliseconds timeout);
  // Sends every running service program its stop request and waits for their threads.
  void StopServicePrograms();

  // Pipes: a pipe at `path` answers each written request; none: the end that never answers.
  void ServePipe(const std::u16string& path, SimPipeAnswer answer);
  void StopServingPipe(const std::u16string& path);
  void StallPipeWrites(const std::u16string& path, bool stalled);
  // The pipe at `path` is the host system's UNIX socket at `socket_path` (a real peer that
  // speaks the same protocol).
  void MapPipeToHostSocket(const std::u16string& path, std::string socket_path);
  // Paths under `windows_folder` are files of the host system under `host_folder`, for the
  // calls that consume, append to and delete a file.
  void MapHostFolder(const std::u16string& windows_folder, std::string host_folder);
  // Runs after each ExclusiveFileClose: what another program does between two calls.
  void SetExclusiveFileClosedHook(std::function<void()> hook);

  // --- Scripting
  static constexpr char16_t kSystemFolder[] = u"C:\\Windows\\system32";
  static constexpr char16_t kWindowsFolder[] = u"C:\\Windows";
  // The network side; call only through WithNetwork, which holds the lock.
  template <class Body>
  auto WithNetwork(Body body) {
    std::lock_guard lock(mutex_);
    AdvanceNetworkLocked();
    return body(network_);
  }
  // The interface appears once `at_elapsed_ms` of virtual time have passed (as a TUN adapter
  // does some time after its driver was asked for it); never, when never asked for.
  void ScheduleInterface(SimNetwork::Interface added, std::uint64_t at_elapsed_ms);
  // A library file at `path` whose code is the host system's library at `host_path`.
  void InstallLibrary(const std::u16string& path, std::string host_path);
  static constexpr std::uint32_t kProcessId = 4242;
  // Real time: sleeps take as long as asked and the tick count follows the steady clock (for
  // measurements that include real outside code). Off by default: time is virtual.
  void SetRealTime(bool real);
  // Called by every Sleep before it sleeps, on the sleeping thread (to hold a thread there).
  void SetSleepHook(std::function<void(std::uint32_t)> hook);
  // Called by every socket receive that got bytes, on the receiving thread, before it returns.
  void SetReceiveHook(std::function<void(int)> hook);
  // Forward tables that cannot be read (GetIpForwardTable2 fails).
  void SetForwardTableFails(bool fails);
  // Installs a program at `path` (a file appears there); each run asks `behaviour`.
  void InstallProgram(const std::u16string& path,
                      std::function<SimProcessOutcome(const std::u16string&)> behaviour);
  // The next call of that kind fails with `error`; a failing write first writes
  // `bytes_written` bytes. Several faults of one kind are used up in order.
  void InjectFault(SimFault fault, std::uint32_t error, std::size_t bytes_written = 0);
  // The same, but only after `calls_that_succeed` further calls of that kind have succeeded.
  void InjectFaultAfter(SimFault fault, std::uint32_t error, std::size_t calls_that_succeed);
  // Nothing: the known folder cannot be resolved at all. The folder is created when missing.
  void SetLocalAppData(std::optional<std::u16string> folder);
  void SetModulePath(std::u16string path);
  // The Windows folder it names (kWindowsFolder at first); empty: it names none.
  void SetWindowsFolder(std::u16string folder);
  void SetLocalTime(const LocalTime& time);
  void SetLastError(std::uint32_t error);  // for the calling thread
  void AddFolders(const std::u16string& path);
  // The last folder of `path` gets the security descriptor `security` (SDDL text).
  void AddFolders(const std::u16string& path, std::string security);
  // Removes whatever is at `path`: a file, a folder or a reparse point.
  void RemoveEntry(const std::u16string& path);
  // An "O:" component at the start of `security` names the entry's owner; else the
  // Administrators own it. A new parent folder belongs to the Administrators.
  void AddFile(const std::u16string& path, std::string content, std::string security = {});
  void AddReparsePoint(const std::u16string& path, std::u16string target);
  // Another name (a hard link) at `path` for the file at `existing`.
  void AddHardLink(const std::u16string& path, const std::u16string& existing);
  void SetOwner(const std::u16string& path, std::string owner_sid);
  // Another process's handle on the entry at `path` that has data access and no delete sharing
  // (a command window whose current folder it is): while it is held, an open asking for delete
  // access, and so a rename aside, fails with a sharing violation. Opens that ask for neither
  // data nor delete access are not judged against it. Several holds count apart.
  void HoldWithoutDeleteSharing(const std::u16string& path);
  void ReleaseHold(const std::u16string& path);

  // --- Inspection
  // Every file call by path so far, in order.
  std::vector<SimFileOp> FileOps() const;
  std::optional<SimFileSystem::Entry> Entry(const std::u16string& path) const;
  bool Exists(const std::u16string& path) const;
  // The paths of the entries whose path begins with `prefix` (letter case aside), sorted.
  std::vector<std::u16string> PathsStartingWith(const std::u16string& prefix) const;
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
    std::size_t calls_that_succeed = 0;
  };
  using LocalClock = std::chrono::local_time<std::chrono::milliseconds>;

  std::optional<Fault> TakeFault(SimFault fault);  // mutex held
  void RecordFileOpLocked(const char* call, const std::u16string& path) {
    file_ops_.push_back({call, path});
  }
  // mutex held: whether `path` is a folder, no reparse point, owned by SYSTEM or the
  // Administrators (a drive root counts as one).
  bool IsTrustedFolderLocked(const std::u16string& path) const;
  ProtectedFileResult WriteProtectedLocked(const std::u16string& path, std::string_view sddl,
                                           std::string_view content, bool replace);
  void AdvanceNetworkLocked();                // mutex held: interfaces whose time has come appear
  void SetErrorLocked(std::uint32_t error);   // mutex held
  void AdvanceClockLocked(std::uint64_t ms);  // mutex held
  std::optional<std::uint32_t> TakeJobFault(SimJobFault fault);               // mutex held
  bool RandomLocked(void* buffer, std::size_t size);                          // mutex held
  bool ChildEndedLocked(SimJobsState::Child& child);                          // mutex held
  void KillChildLocked(SimJobsState::Child& child, std::uint32_t exit_code);  // mutex held

  mutable std::mutex mutex_;
  SimFileSystem files_;
  std::multiset<std::u16string> held_without_delete_sharing_;  // by folded path
  std::optional<std::u16string> local_app_data_;
  std::u16string module_path_;
  std::u16string windows_folder_ = kWindowsFolder;
  LocalClock clock_;
  std::map<std::thread::id, std::uint32_t> last_errors_;
  std::map<SimFault, std::deque<Fault>> faults_;
  std::string stderr_flushed_;
  std::string stderr_pending_;
  int stderr_flushes_ = 0;
  std::vector<std::string> debug_outputs_;
  std::vector<std::uint32_t> sleeps_;
  std::vector<std::uint32_t> module_path_queries_;
  std::vector<SimFileOp> file_ops_;
  SimNetwork network_;
  bool forward_table_fails_ = false;
  bool winsock_started_ = false;
  std::uint64_t elapsed_ms_ = 0;
  std::map<std::u16string, std::function<SimProcessOutcome(const std::u16string&)>> programs_;
  std::vector<SimProcessRun> process_runs_;
  std::vector<std::pair<SimNetwork::Interface, std::uint64_t>> scheduled_interfaces_;
  std::map<std::u16string, std::string> libraries_;  // by lower-case path
  bool real_time_ = false;
  std::function<void(std::uint32_t)> sleep_hook_;
  std::function<void(int)> receive_hook_;
  SimJobsState jobs_;
  int library_loads_ = 0;
  std::chrono::steady_clock::time_point real_start_ = std::chrono::steady_clock::now();
  SimTethering tethering_{
      [this] { return TickCount(); },
      [this](std::uint64_t luid) { return InterfaceAliasFromLuid(luid).has_value(); }};

  // Services and tunnel service (AmneziaWG)
  void ReleaseServices();  // the destructor's share: ends service programs, closes held files
  void WaitForServiceProgramsLocked(std::unique_lock<std::mutex>& lock);
  void AdvanceServicesLocked();
  // The handle's record when it is a service handle opened with `access`; else null, with
  // Windows' error for a bad handle or a refused access set.
  SimServicesState::Handle* ServiceHandleLocked(ServiceHandle handle, std::uint32_t access);
  void EraseServiceIfGoneLocked(const std::u16string& name);
  std::optional<std::string> HostPathLocked(const std::u16string& path) const;
  bool RemoveHostFileLocked(const std::u16string& path, std::uint32_t* error);
  void RunServiceProgram(std::u16string name, SimServiceProgram program, std::u16string command);
  SimServicesState services_;
  std::function<void()> exclusive_file_closed_hook_;
  std::map<ServiceFault, std::deque<std::uint32_t>> service_faults_;
  std::vector<std::thread> service_threads_;
};

}  // namespace host::platform

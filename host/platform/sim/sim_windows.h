#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/platform/platform.h"
#include "host/platform/sim/sim_file_system.h"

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
  std::u16string ModulePath() override;
  std::uint32_t LastError() override;
  void Sleep(std::uint32_t milliseconds) override;
  void DebugOutput(std::string_view text) override;
  LocalTime Now() override;
  void WriteStdErr(std::string_view text) override;
  void FlushStdErr() override;

  // --- Scripting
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

 private:
  struct Fault {
    std::uint32_t error;
    std::size_t bytes_written;
  };
  using LocalClock = std::chrono::local_time<std::chrono::milliseconds>;

  std::optional<Fault> TakeFault(SimFault fault);  // mutex held
  void SetErrorLocked(std::uint32_t error);        // mutex held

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
};

}  // namespace host::platform

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host::platform {

// A local calendar time as Windows reports it (GetLocalTime).
struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// The step at which a protected file write stopped.
enum class ProtectedFileStep {
  kNone,                // written and closed
  kSecurityDescriptor,  // the descriptor text could not be turned into a descriptor
  kCreate,              // the file could not be (re)created, or its path is a reparse point
  kWrite,               // the content was not written whole; the file has been deleted
};

struct ProtectedFileResult {
  ProtectedFileStep failed_step = ProtectedFileStep::kNone;
  std::uint32_t error = 0;  // Win32 error number of the failing step, 0 on success

  bool ok() const { return failed_step == ProtectedFileStep::kNone; }
};

// Error reported when the file or its folder is a reparse point (ERROR_CANT_ACCESS_FILE).
inline constexpr std::uint32_t kReparsePointRefusedError = 1920;

// The operating-system services the tunnel logic needs. Paths cross as UTF-16, other text as
// UTF-8. One object per process (or per test); implementations hold no global state.
class Platform {
 public:
  virtual ~Platform() = default;

  // The user's local application-data folder (FOLDERID_LocalAppData), or nothing.
  virtual std::optional<std::u16string> LocalAppDataFolder() = 0;

  // Creates one folder with default security. False (last error set) when it could not be
  // created, including when it already exists.
  virtual bool CreateFolder(const std::u16string& path) = 0;

  // Replaces the file at `path` whole: a new file carrying the security descriptor given as
  // SDDL text and holding `content`. An existing file is removed first, so its old
  // descriptor never survives; a file or folder that is a reparse point is refused, judged on
  // the object opened itself (never by a path looked at before the open). After a partial
  // write the file is deleted. On failure the thread's last error is the result's error.
  virtual ProtectedFileResult WriteProtectedFile(const std::u16string& path, std::string_view sddl,
                                                 std::string_view content) = 0;

  // The full path of the running program's module; empty when Windows returns nothing.
  virtual std::u16string ModulePath() = 0;

  // The calling thread's last Win32 error.
  virtual std::uint32_t LastError() = 0;

  virtual void Sleep(std::uint32_t milliseconds) = 0;
  virtual void DebugOutput(std::string_view text) = 0;
  virtual LocalTime Now() = 0;

  // The standard error stream; output errors are ignored.
  virtual void WriteStdErr(std::string_view text) = 0;
  virtual void FlushStdErr() = 0;
};

// The platform of this build: the real Windows side, or a fresh simulated one.
std::unique_ptr<Platform> MakeDefaultPlatform();

}  // namespace host::platform

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/platform/network_types.h"
#include "host/platform/tethering.h"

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

  // The same, but an existing file is never replaced: the create then fails with
  // ERROR_FILE_EXISTS (80).
  virtual ProtectedFileResult CreateProtectedFile(const std::u16string& path, std::string_view sddl,
                                                  std::string_view content) = 0;
  // Deletes a file; false (last error set) when it could not be deleted.
  virtual bool RemoveFile(const std::u16string& path) = 0;
  // The temporary folder (GetTempPathW, at most 260 characters, with its trailing
  // backslash), or nothing.
  virtual std::optional<std::u16string> TempFolder() = 0;
  virtual std::uint32_t ProcessId() = 0;
  // Milliseconds since an arbitrary start (GetTickCount64).
  virtual std::uint64_t TickCount() = 0;

  // --- Dynamic libraries. The handle is opaque; empty when the load failed.
  using LibraryHandle = void*;
  // LoadLibraryExW with LOAD_WITH_ALTERED_SEARCH_PATH.
  virtual LibraryHandle LoadDynamicLibrary(const std::u16string& path) = 0;
  // An export's address, or null.
  virtual void* DynamicLibraryExport(LibraryHandle library, const char* name) = 0;
  virtual void FreeDynamicLibrary(LibraryHandle library) = 0;

  // True when a TCP connect to 127.0.0.1 at `port` succeeds; the socket is closed at once.
  virtual bool ConnectLoopback(std::uint16_t port) = 0;

  // The full path of the running program's module; empty when Windows returns nothing.
  virtual std::u16string ModulePath() = 0;

  // The calling thread's last Win32 error.
  virtual std::uint32_t LastError() = 0;

  virtual void Sleep(std::uint32_t milliseconds) = 0;
  virtual void DebugOutput(std::string_view text) = 0;
  virtual LocalTime Now() = 0;

  // --- Routes and interfaces (IP Helper). Aliases cross as UTF-16.
  // The best route to an address, with no interface or source given; nothing on failure.
  virtual std::optional<BestRoute> FindBestRoute(Ipv4Address destination) = 0;
  // Creates an IPv4 route; 0 or the Win32 error (kRouteExistsError when it exists already).
  virtual std::uint32_t CreateRoute(const ForwardRow& row) = 0;
  // Deletes an IPv4 route; 0 or the Win32 error.
  virtual std::uint32_t DeleteRoute(const ForwardRow& row) = 0;
  // The whole forward table of one family, in table order; nothing when it cannot be read.
  virtual std::optional<std::vector<ForwardRow>> ForwardTable(AddressFamily family) = 0;
  virtual std::optional<std::uint64_t> InterfaceLuidFromAlias(const std::u16string& alias) = 0;
  // At most 256 characters; nothing when the interface does not exist.
  virtual std::optional<std::u16string> InterfaceAliasFromLuid(std::uint64_t luid) = 0;
  virtual std::optional<IpInterfaceEntry> Ipv4InterfaceEntry(std::uint64_t luid) = 0;
  virtual std::optional<InterfaceOctets> InterfaceCounters(std::uint64_t luid) = 0;
  // Starts Winsock 2.2 for the process (never cleaned up); false when it cannot start.
  virtual bool StartWinsock() = 0;
  // The IPv4 addresses of a name for stream sockets (getaddrinfo), in the resolver's order;
  // nothing when the lookup fails.
  virtual std::optional<std::vector<Ipv4Address>> ResolveIpv4(const std::string& host) = 0;

  // --- Processes
  // The system folder (GetSystemDirectoryW); empty when Windows returns nothing.
  virtual std::u16string SystemFolder() = 0;
  // Runs `application` with `command_line` hidden (no window, no inherited handles, this
  // program's environment and folder) and waits up to `timeout_ms` for it. The exit code
  // (kStillActiveExitCode when it is still running, 1 when it cannot be read), or nothing when
  // it could not be started. A process still running is left running.
  virtual std::optional<std::uint32_t> RunHiddenProcess(const std::u16string& application,
                                                        const std::u16string& command_line,
                                                        std::uint32_t timeout_ms) = 0;

  // The standard error stream; output errors are ignored.
  virtual void WriteStdErr(std::string_view text) = 0;
  virtual void FlushStdErr() = 0;

  // --- Tethering (Mobile Hotspot)
  // The Windows Runtime tethering classes and what they need (host/platform/tethering.h).
  virtual TetheringApi& Tethering() = 0;
};

// The platform of this build: the real Windows side, or a fresh simulated one.
std::unique_ptr<Platform> MakeDefaultPlatform();

}  // namespace host::platform

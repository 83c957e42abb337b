#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
// Error reported when a folder that must be the Administrators' is owned by anyone else
// (ERROR_INVALID_OWNER).
inline constexpr std::uint32_t kUntrustedOwnerError = 1307;

// The operating-system services the tunnel logic needs. Paths cross as UTF-16, other text as
// UTF-8. One object per process (or per test); implementations hold no global state.
class Platform {
 public:
  virtual ~Platform() = default;

  // The user's local application-data folder (FOLDERID_LocalAppData), or nothing.
  virtual std::optional<std::u16string> LocalAppDataFolder() = 0;

  // The machine's program-data folder (FOLDERID_ProgramData), or nothing.
  virtual std::optional<std::u16string> ProgramDataFolder() = 0;
  // A folder only SYSTEM and the Administrators may write to, had just before each use: made
  // with the security descriptor given as SDDL text; or, when something is there, opened
  // itself, asking for no data or delete access (so no handle held on it can deny the open),
  // and judged on its handle: a folder, no reparse point, owned by SYSTEM or the
  // Administrators; its access list is then set to the descriptor's. Anything else there (a
  // user's folder, a link, a file) is renamed aside through its handle, to the path followed by
  // ".untrusted-" and a number, and the folder is made anew. False (last error set) when no
  // such folder could be had.
  virtual bool ProtectedFolder(const std::u16string& path, std::string_view sddl) = 0;

  // Creates one folder with default security. False (last error set) when it could not be
  // created, including when it already exists.
  virtual bool CreateFolder(const std::u16string& path) = 0;

  // Replaces the file at `path` whole: a new file carrying the security descriptor given as
  // SDDL text and holding `content`. An existing file is removed first, so its old
  // descriptor never survives; a file or folder that is a reparse point is refused, and so is
  // a folder owned by anyone but SYSTEM or the Administrators (kUntrustedOwnerError), judged on
  // the object opened itself (never by a path looked at before the open). After a partial
  // write the file is deleted. On failure the thread's last error is the result's error.
  virtual ProtectedFileResult WriteProtectedFile(const std::u16string& path, std::string_view sddl,
                                                 std::string_view content) = 0;

  // The same, but an existing file is never replaced: the create then fails with
  // ERROR_FILE_EXISTS (80).
  virtual ProtectedFileResult CreateProtectedFile(const std::u16string& path, std::string_view sddl,
                                                  std::string_view content) = 0;
  // Deletes a file in a folder only SYSTEM and the Administrators may write to, through its
  // handle, never by a path looked at before: the folder is opened itself and must be a folder,
  // no reparse point, owned by SYSTEM or the Administrators (it stays open without delete
  // sharing meanwhile); the file is opened itself and must be no reparse point or folder.
  // False (last error set) otherwise; ERROR_FILE_NOT_FOUND (2) when there is no such file.
  virtual bool RemoveProtectedFile(const std::u16string& path) = 0;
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
  // True when `path` names a file, not a folder (GetFileAttributesW).
  virtual bool FileExists(const std::u16string& path) = 0;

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
  // The Windows folder (GetSystemWindowsDirectoryW); empty when Windows returns nothing.
  virtual std::u16string WindowsFolder() = 0;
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

  // --- Child processes in jobs (OpenVPN and Cloak)
  // Opaque handles; 0 is none.
  using JobHandle = std::uint64_t;
  using ProcessHandle = std::uint64_t;
  using ThreadHandle = std::uint64_t;
  using SocketHandle = std::uint64_t;
  static constexpr SocketHandle kInvalidSocket = ~SocketHandle{0};

  // An unnamed job object; 0 when it cannot be created. With `kill_on_close` the job's
  // processes end when its last handle closes (a failure to set that limit is ignored).
  virtual JobHandle CreateJob(bool kill_on_close) = 0;
  virtual void CloseJob(JobHandle job) = 0;
  // A child's whole environment: these variables and none of this program's.
  using Environment = std::vector<std::pair<std::u16string, std::u16string>>;
  // CreateProcessW with no application name, no inherited handles, CREATE_NO_WINDOW |
  // CREATE_SUSPENDED, `environment` as the child's whole environment, the working directory
  // (none when empty) and a hidden window. False (last error set) when it could not be created.
  virtual bool CreateHiddenSuspendedProcess(const std::u16string& command_line,
                                            const std::u16string& working_directory,
                                            const Environment& environment, ProcessHandle* process,
                                            ThreadHandle* thread) = 0;
  virtual bool AssignProcessToJob(JobHandle job, ProcessHandle process) = 0;
  virtual void ResumeThread(ThreadHandle thread) = 0;
  virtual void CloseThread(ThreadHandle thread) = 0;
  // True when the process has ended within `timeout_ms`.
  virtual bool WaitForProcess(ProcessHandle process, std::uint32_t timeout_ms) = 0;
  virtual bool TerminateProcess(ProcessHandle process, std::uint32_t exit_code) = 0;
  // kStillActiveExitCode while it runs; nothing when it cannot be read.
  virtual std::optional<std::uint32_t> ProcessExitCode(ProcessHandle process) = 0;
  virtual void CloseProcess(ProcessHandle process) = 0;

  // A TCP port on 127.0.0.1 that the system chose for a socket bound with port 0; the socket
  // is closed again. Nothing on failure.
  virtual std::optional<std::uint16_t> ReserveLoopbackPort() = 0;
  // A loopback TCP client: a new socket (kInvalidSocket on failure), its connect to
  // 127.0.0.1:port, one send (bytes sent, negative on error), one receive (bytes, 0 when the
  // peer closed, negative on error), a shutdown of both directions and the close.
  virtual SocketHandle OpenTcpSocket() = 0;
  virtual bool ConnectSocketLoopback(SocketHandle socket, std::uint16_t port) = 0;
  virtual int SendOnSocket(SocketHandle socket, std::string_view bytes) = 0;
  virtual int ReceiveFromSocket(SocketHandle socket, char* buffer, int size) = 0;
  virtual void ShutdownSocket(SocketHandle socket) = 0;
  virtual void CloseSocket(SocketHandle socket) = 0;

  // CryptStringToBinaryA with CRYPT_STRING_BASE64: the decoded bytes, empty when the text
  // cannot be decoded.
  virtual std::string DecodeBase64(std::string_view text) = 0;
  // Bytes from the system's cryptographically secure generator; false when it fails.
  virtual bool RandomBytes(void* buffer, std::size_t size) = 0;

  // --- Tethering (Mobile Hotspot)
  // The Windows Runtime tethering classes and what they need (host/platform/tethering.h).
  virtual TetheringApi& Tethering() = 0;

  // --- Services and tunnel service (AmneziaWG)
  // Service-manager handles (SC_HANDLE) are opaque; a call that fails gives null or false and
  // sets the thread's last error. ServiceClose keeps the last error.
  using ServiceHandle = void*;
  struct ServiceDefinition {
    std::u16string name;
    std::u16string display_name;
    std::uint32_t desired_access = 0;
    std::uint32_t service_type = 0;
    std::uint32_t start_type = 0;
    std::uint32_t error_control = 0;
    std::u16string command_line;
    std::vector<std::u16string> dependencies;  // in order; LocalSystem, no group
  };
  struct ServiceStatus {
    std::uint32_t current_state = 0;  // SERVICE_STOPPED (1) .. SERVICE_PAUSED (7)
    std::uint32_t wait_hint_ms = 0;
    std::uint32_t exit_code = 0;
  };
  // OpenSCManagerW on the local machine's active database.
  virtual ServiceHandle ServiceManagerOpen(std::uint32_t access) = 0;
  virtual ServiceHandle ServiceOpen(ServiceHandle manager, const std::u16string& name,
                                    std::uint32_t access) = 0;
  virtual ServiceHandle ServiceCreate(ServiceHandle manager,
                                      const ServiceDefinition& definition) = 0;
  virtual bool ServiceSetDescription(ServiceHandle service, const std::u16string& text) = 0;
  virtual bool ServiceSetSidType(ServiceHandle service, std::uint32_t sid_type) = 0;
  // StartServiceW without arguments.
  virtual bool ServiceStart(ServiceHandle service) = 0;
  // QueryServiceStatusEx (SC_STATUS_PROCESS_INFO); nothing when the query fails.
  virtual std::optional<ServiceStatus> ServiceQueryStatus(ServiceHandle service) = 0;
  // ControlService with SERVICE_CONTROL_STOP.
  virtual bool ServiceControlStop(ServiceHandle service) = 0;
  virtual bool ServiceDelete(ServiceHandle service) = 0;
  virtual void ServiceClose(ServiceHandle service) = 0;

  // A named-pipe client whose every write and read ends by its deadline (overlapped I/O): one
  // that does not complete in time is cancelled and fails with WAIT_TIMEOUT (258).
  using PipeHandle = void*;
  // Opens an existing pipe for reading and writing, without sharing; null when it cannot.
  virtual PipeHandle PipeOpen(const std::u16string& path) = 0;
  // True when every byte was written in time.
  virtual bool PipeWrite(PipeHandle pipe, std::string_view bytes, std::uint32_t timeout_ms) = 0;
  // One read of at most `size` bytes: the count (0 when the other end has closed), or nothing
  // on failure.
  virtual std::optional<std::size_t> PipeRead(PipeHandle pipe, char* buffer, std::size_t size,
                                              std::uint32_t timeout_ms) = 0;
  virtual void PipeClose(PipeHandle pipe) = 0;

  // A file held alone while it is consumed. The open takes an existing file for reading,
  // writing and deleting with no sharing. The folder is opened itself first and judged on its
  // handle, which stays open without delete sharing while the file is opened, and the file is
  // judged on its own handle: either being a reparse point is refused with
  // kReparsePointRefusedError. Null on failure.
  using FileHandle = void*;
  virtual FileHandle ExclusiveFileOpen(const std::u16string& path) = 0;
  // True when the opened file is one only the Administrators can have written: owned by
  // SYSTEM or the Administrators, its access list granting nobody else anything, and with
  // this one name (no hard link elsewhere). Judged on the handle.
  virtual bool ExclusiveFileIsAdminOnly(FileHandle file) = 0;
  virtual std::optional<std::uint64_t> ExclusiveFileSize(FileHandle file) = 0;
  // One read from the current position: the count, or nothing on failure.
  virtual std::optional<std::size_t> ExclusiveFileRead(FileHandle file, char* buffer,
                                                       std::size_t size) = 0;
  // Moves to the start, writes `size` zero bytes in one write (its result ignored) and flushes.
  virtual void ExclusiveFileZero(FileHandle file, std::uint64_t size) = 0;
  // Deletes the opened file through its handle (it goes when the handle is closed), never by
  // its path; false (last error set) when it cannot.
  virtual bool ExclusiveFileDelete(FileHandle file) = 0;
  virtual void ExclusiveFileClose(FileHandle file) = 0;
  // Appends `text` to the file (each line feed written as CR LF), creating it when missing,
  // shared for reading and writing with other openers, closed again at once. The folder and
  // the file are opened themselves and judged on their handles, as ExclusiveFileOpen does: a
  // reparse point, a folder, or a file that has another name too (a hard link) is refused with
  // kReparsePointRefusedError. False (last error set) when it does not open.
  virtual bool AppendTextToFile(const std::u16string& path, std::string_view text) = 0;
};

// The platform of this build: the real Windows side, or a fresh simulated one.
std::unique_ptr<Platform> MakeDefaultPlatform();

}  // namespace host::platform

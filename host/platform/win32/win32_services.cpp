// The real Windows side's service manager, the UAPI pipe client, the consumed configuration
// file and the service log file.
// clang-format off
#include <windows.h>
// clang-format on

#include <aclapi.h>

#include <limits>
#include <vector>

#include "host/platform/win32/wide_text.h"
#include "host/platform/win32/win32_platform.h"

namespace host::platform {
namespace {

// The platform interface carries service handles untyped. This cast checks nothing, so only
// handles from ServiceManagerOpen, ServiceOpen or ServiceCreate may come here.
SC_HANDLE Sc(Platform::ServiceHandle handle) { return static_cast<SC_HANDLE>(handle); }

// Closes `handle` without changing the thread's last error.
void CloseKeepingError(HANDLE handle) {
  const DWORD error = GetLastError();
  CloseHandle(handle);
  SetLastError(error);
}

// The folder of `path` opened itself (a link there is opened as the link, never followed), for
// judging on its handle; held without delete sharing, it cannot be renamed away and replaced
// while a file in it is opened. INVALID_HANDLE_VALUE (last error set) on failure, or when it is
// a reparse point or no folder (ERROR_CANT_ACCESS_FILE).
HANDLE OpenFolderItself(const std::u16string& path) {
  const auto cut = path.find_last_of(u"\\/");
  // "C:\logs\a.txt" gives "C:\logs"; a bare "a.txt" has no separator and gives ".", the current
  // folder.
  const std::u16string folder = cut == std::u16string::npos ? u"." : path.substr(0, cut);
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. Reading attributes is all the
  // check below needs.
  HANDLE handle = CreateFileW(Wide(folder), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) {
    CloseKeepingError(handle);
    return INVALID_HANDLE_VALUE;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // Closed first and the error set after, so that closing cannot overwrite the code the caller
    // is to see.
    CloseHandle(handle);
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

// Opens the file at `path` itself, inside its folder judged on the folder's handle, and judges
// the file on its own handle: a reparse point, a folder, or (with `single_name`) a file with
// more than one name is refused with ERROR_CANT_ACCESS_FILE.
HANDLE OpenFileItself(const std::u16string& path, DWORD access, DWORD share, DWORD disposition,
                      bool single_name) {
  HANDLE folder = OpenFolderItself(path);
  if (folder == INVALID_HANDLE_VALUE) return folder;
  HANDLE file = CreateFileW(Wide(path), access, share, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // When the open above failed, its error is what the caller reads after the next line returns, so
  // closing the folder must not disturb it.
  CloseKeepingError(folder);
  if (file == INVALID_HANDLE_VALUE) return file;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) {
    CloseKeepingError(file);
    return INVALID_HANDLE_VALUE;
  }
  // A hard link is no reparse point and shows only in the link count. AppendTextToFile has it
  // checked here; ExclusiveFileOpen does not, and leaves that to ExclusiveFileIsAdminOnly.
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
      (single_name && info.nNumberOfLinks != 1)) {
    CloseHandle(file);
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// Waits for an overlapped operation started on `handle`; cancels it at the deadline.
bool FinishOverlapped(HANDLE handle, OVERLAPPED& overlapped, BOOL started, DWORD timeout_ms,
                      DWORD* transferred) {
  // An overlapped call that returns FALSE with ERROR_IO_PENDING is merely under way; another error
  // means it failed at once. This reads the thread's last error, so nothing may come between
  // starting the operation and calling this function.
  if (!started && GetLastError() != ERROR_IO_PENDING) return false;
  if (WaitForSingleObject(overlapped.hEvent, timeout_ms) != WAIT_OBJECT_0) {
    CancelIo(handle);
    // The cancelled operation must be over before its buffer and event go.
    GetOverlappedResult(handle, &overlapped, transferred, TRUE);
    // Set last, because collecting the cancelled operation leaves its own error behind. Callers
    // can thus tell a deadline from a broken pipe.
    SetLastError(WAIT_TIMEOUT);
    return false;
  }
  // The event is already signalled, so there is nothing to wait for. If the operation itself
  // failed, its error stays as the last error, which PipeRead looks at.
  return GetOverlappedResult(handle, &overlapped, transferred, FALSE) != FALSE;
}

// Owns the event one overlapped operation signals. It is manual-reset, so a wait does not use up
// the signal, and it starts unsignalled. Creation can fail, leaving null, so get() is checked
// before use. Closing keeps the last error of the pipe operation for the caller.
class Event {
 public:
  Event() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() {
    if (event_) CloseKeepingError(event_);
  }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  HANDLE get() const { return event_; }

 private:
  HANDLE event_;
};

}  // namespace

// Opens the local computer's default service database; null on failure, with the reason in the
// last error.
Platform::ServiceHandle Win32Platform::ServiceManagerOpen(std::uint32_t access) {
  return OpenSCManagerW(nullptr, nullptr, access);
}

Platform::ServiceHandle Win32Platform::ServiceOpen(ServiceHandle manager,
                                                   const std::u16string& name,
                                                   std::uint32_t access) {
  return OpenServiceW(Sc(manager), Wide(name), access);
}

Platform::ServiceHandle Win32Platform::ServiceCreate(ServiceHandle manager,
                                                     const ServiceDefinition& definition) {
  // Dependencies: each name ended by a zero, and one more zero at the end.
  std::u16string dependencies;
  for (const auto& name : definition.dependencies) {
    dependencies += name;
    dependencies.push_back(u'\0');
  }
  // Names "A" and "B" give A, zero, B, zero, zero. With no names the single zero is an empty list,
  // meaning no dependencies.
  dependencies.push_back(u'\0');
  // The null arguments mean no load-order group, no tag, and, with no account name or password,
  // that the service runs as LocalSystem.
  return CreateServiceW(Sc(manager), Wide(definition.name), Wide(definition.display_name),
                        definition.desired_access, definition.service_type, definition.start_type,
                        definition.error_control, Wide(definition.command_line), nullptr, nullptr,
                        Wide(dependencies), nullptr, nullptr);
}

bool Win32Platform::ServiceSetDescription(ServiceHandle service, const std::u16string& text) {
  // The structure takes a pointer to writable text, so the constant argument is copied. The copy
  // has to live until the call returns.
  std::u16string copy = text;
  SERVICE_DESCRIPTIONW description{};
  description.lpDescription = reinterpret_cast<wchar_t*>(copy.data());
  return ChangeServiceConfig2W(Sc(service), SERVICE_CONFIG_DESCRIPTION, &description) != FALSE;
}

bool Win32Platform::ServiceSetSidType(ServiceHandle service, std::uint32_t sid_type) {
  SERVICE_SID_INFO info{};
  info.dwServiceSidType = sid_type;
  return ChangeServiceConfig2W(Sc(service), SERVICE_CONFIG_SERVICE_SID_INFO, &info) != FALSE;
}

// Success means the start was accepted, not that the service is running yet; ServiceQueryStatus
// shows how far it has come.
bool Win32Platform::ServiceStart(ServiceHandle service) {
  return StartServiceW(Sc(service), 0, nullptr) != FALSE;
}

std::optional<Platform::ServiceStatus> Win32Platform::ServiceQueryStatus(ServiceHandle service) {
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  // This information level has a fixed size, so one call with the structure is enough and `needed`
  // goes unread.
  if (!QueryServiceStatusEx(Sc(service), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                            sizeof status, &needed)) {
    return std::nullopt;
  }
  return ServiceStatus{status.dwCurrentState, status.dwWaitHint, status.dwWin32ExitCode};
}

// Only sends the stop request. The service may still be stopping on return, so the status filled
// in here is dropped and ServiceQueryStatus has to be asked for the outcome.
bool Win32Platform::ServiceControlStop(ServiceHandle service) {
  SERVICE_STATUS status{};
  return ControlService(Sc(service), SERVICE_CONTROL_STOP, &status) != FALSE;
}

// Marks the service for deletion. It goes once it has stopped and its open handles are closed, so
// the handle passed here still needs ServiceClose.
bool Win32Platform::ServiceDelete(ServiceHandle service) {
  return DeleteService(Sc(service)) != FALSE;
}

void Win32Platform::ServiceClose(ServiceHandle service) {
  if (!service) return;
  const DWORD error = GetLastError();
  CloseServiceHandle(Sc(service));
  SetLastError(error);
}

// Opened for overlapped use, without which PipeRead and PipeWrite could not keep their timeouts. A
// pipe with no free instance fails at once instead of being waited for. Failure becomes null, the
// value PipeClose ignores.
Platform::PipeHandle Win32Platform::PipeOpen(const std::u16string& path) {
  HANDLE pipe = CreateFileW(Wide(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
  return pipe == INVALID_HANDLE_VALUE ? nullptr : pipe;
}

bool Win32Platform::PipeWrite(PipeHandle pipe, std::string_view bytes, std::uint32_t timeout_ms) {
  if (bytes.size() > std::numeric_limits<DWORD>::max()) return false;
  Event event;
  if (!event.get()) return false;
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.get();
  const BOOL started = WriteFile(static_cast<HANDLE>(pipe), bytes.data(),
                                 static_cast<DWORD>(bytes.size()), nullptr, &overlapped);
  DWORD written = 0;
  if (!FinishOverlapped(static_cast<HANDLE>(pipe), overlapped, started, timeout_ms, &written))
    return false;
  // A write that ends short counts as failed; the caller is not told how many bytes went out.
  return written == bytes.size();
}

std::optional<std::size_t> Win32Platform::PipeRead(PipeHandle pipe, char* buffer, std::size_t size,
                                                   std::uint32_t timeout_ms) {
  // One call reads at most 1 MiB (1048576 bytes), which also keeps the size within a DWORD. A
  // caller with a larger buffer has to call again for the rest.
  const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
  Event event;
  if (!event.get()) return std::nullopt;
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.get();
  const BOOL started = ReadFile(static_cast<HANDLE>(pipe), buffer, wanted, nullptr, &overlapped);
  DWORD read = 0;
  if (!FinishOverlapped(static_cast<HANDLE>(pipe), overlapped, started, timeout_ms, &read)) {
    // A message longer than the buffer is read on at the next call.
    if (GetLastError() == ERROR_MORE_DATA) return static_cast<std::size_t>(read);
    // The other end has closed the pipe: reported as 0 bytes, the end of the data, while a timeout
    // or another error gives no value.
    if (GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};
    return std::nullopt;
  }
  return static_cast<std::size_t>(read);
}

void Win32Platform::PipeClose(PipeHandle pipe) {
  if (pipe) CloseKeepingError(static_cast<HANDLE>(pipe));
}

Platform::FileHandle Win32Platform::ExclusiveFileOpen(const std::u16string& path) {
  // Share mode 0 keeps others from opening the file to read, write or delete it while this handle
  // is open. One handle serves the checking, reading, zeroing and deleting, hence the DELETE right
  // asked for up front.
  HANDLE file = OpenFileItself(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, OPEN_EXISTING,
                               /*single_name=*/false);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

bool Win32Platform::ExclusiveFileIsAdminOnly(FileHandle file) {
  const HANDLE handle = static_cast<HANDLE>(file);
  BY_HANDLE_FILE_INFORMATION info{};
  // With a second hard link the content would stay reachable under another name after this one is
  // deleted.
  if (!GetFileInformationByHandle(handle, &info) || info.nNumberOfLinks != 1) return false;
  PSID owner = nullptr;
  PACL access_list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &access_list, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  // No access list at all grants everyone everything.
  bool admin_only = IsAdministratorsSid(owner) && access_list != nullptr;
  // Stops at the first entry that fails. An empty list, unlike a missing one, grants nobody
  // anything and passes; one allowing entry for Everyone is enough to refuse the file.
  for (DWORD i = 0; admin_only && i < access_list->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(access_list, i, &ace)) {
      admin_only = false;
      break;
    }
    switch (static_cast<ACE_HEADER*>(ace)->AceType) {
      case ACCESS_ALLOWED_ACE_TYPE:
        // The SID lies inside the entry itself, beginning at SidStart, so that field's address is
        // the SID's.
        admin_only = IsAdministratorsSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart);
        break;
      // An entry that denies can only take access away, so it does not matter whom it names.
      case ACCESS_DENIED_ACE_TYPE:
        break;
      default:  // object, callback and other kinds of entries are not judged: refused
        admin_only = false;
        break;
    }
  }
  // The owner and the access list point into this descriptor, so it is freed only after the last
  // look at them.
  LocalFree(descriptor);
  return admin_only;
}

std::optional<std::uint64_t> Win32Platform::ExclusiveFileSize(FileHandle file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(static_cast<HANDLE>(file), &size) || size.QuadPart < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

// Reads on from where the last read ended; 0 bytes means the end of the file. The result can be
// less than `size`.
std::optional<std::size_t> Win32Platform::ExclusiveFileRead(FileHandle file, char* buffer,
                                                            std::size_t size) {
  if (size > std::numeric_limits<DWORD>::max()) return std::nullopt;
  DWORD read = 0;
  if (!ReadFile(static_cast<HANDLE>(file), buffer, static_cast<DWORD>(size), &read, nullptr))
    return std::nullopt;
  return static_cast<std::size_t>(read);
}

void Win32Platform::ExclusiveFileZero(FileHandle file, std::uint64_t size) {
  HANDLE handle = static_cast<HANDLE>(file);
  // Reading has moved the file position, so it goes back to the start; otherwise the zeros would
  // land behind the content instead of over it.
  SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
  if (size <= std::numeric_limits<DWORD>::max()) {
    std::vector<char> zeros(static_cast<std::size_t>(size), '\0');
    DWORD written = 0;
    WriteFile(handle, zeros.data(), static_cast<DWORD>(size), &written, nullptr);
  }
  // Pushes the zeros out of the system's cache towards the disk before the caller goes on.
  FlushFileBuffers(handle);
}

bool Win32Platform::ExclusiveFileDelete(FileHandle file) {
  FILE_DISPOSITION_INFO disposition{};
  // Only marks the file, which disappears when the handle is closed, so ExclusiveFileClose
  // completes the deletion.
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(static_cast<HANDLE>(file), FileDispositionInfo, &disposition,
                                    sizeof(disposition)) != FALSE;
}

void Win32Platform::ExclusiveFileClose(FileHandle file) {
  if (file) CloseKeepingError(static_cast<HANDLE>(file));
}

bool Win32Platform::AppendTextToFile(const std::u16string& path, std::string_view text) {
  std::string converted;
  converted.reserve(text.size());
  // Each line feed gets a carriage return before it: "a\nb\n", 4 characters, becomes "a\r\nb\r\n",
  // 6. The size limit is therefore checked on the converted text, which can be up to twice as
  // long.
  for (const char c : text) {
    if (c == '\n') converted.push_back('\r');
    converted.push_back(c);
  }
  if (converted.size() > std::numeric_limits<DWORD>::max()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // With append access but no general write access, the system puts the write at the end of the
  // file and existing text cannot be overwritten. Reading attributes is needed for the checks on
  // the handle. A missing file is created, a missing folder is not.
  HANDLE file = OpenFileItself(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS,
                               /*single_name=*/true);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, converted.data(), static_cast<DWORD>(converted.size()), &written, nullptr);
  CloseHandle(file);
  return true;
}

}  // namespace host::platform

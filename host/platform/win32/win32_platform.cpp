#include "host/platform/win32/win32_platform.h"

// clang-format off
#include <windows.h>
#include <sddl.h>
#include <aclapi.h>
#include <shlobj.h>
#include <knownfolders.h>
// clang-format on

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/platform/aside_name.h"
#include "host/platform/module_path.h"
#include "host/platform/win32/wide_text.h"
#include "host/platform/win32/win32_random.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

namespace host::platform {
namespace {

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::u16string FolderOf(const std::u16string& path) {
  const auto cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

ProtectedFileResult Failed(ProtectedFileStep step, DWORD error) {
  SetLastError(error);
  return {step, static_cast<std::uint32_t>(error)};
}

// Closes a handle when it goes, keeping the thread's last error for the caller.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (!valid()) return;
    const DWORD error = GetLastError();
    CloseHandle(handle_);
    SetLastError(error);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Frees a security descriptor when it goes, keeping the thread's last error for the caller.
struct DescriptorFree {
  void operator()(void* descriptor) const {
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    SetLastError(error);
  }
};

// Opens the object at `path` itself: a link there is opened as the link, never followed.
HANDLE OpenItself(const std::u16string& path, DWORD access, DWORD share, DWORD flags) {
  return CreateFileW(Wide(path), access, share, nullptr, OPEN_EXISTING,
                     flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// 0 when the opened object is no reparse point, else the error to fail with. Judged on the
// handle, so nothing can be swapped in between the check and the use.
DWORD RefuseReparsePoint(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return GetLastError();
  return (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? kReparsePointRefusedError : 0;
}

// Marks an opened file for deletion; it goes when its last handle is closed.
bool DeleteOnClose(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof(disposition)) != FALSE;
}

std::optional<std::u16string> KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &folder);
  if (FAILED(result) || folder == nullptr) {
    CoTaskMemFree(folder);
    return std::nullopt;
  }
  std::u16string path(reinterpret_cast<const char16_t*>(folder));
  CoTaskMemFree(folder);
  return path;
}

}  // namespace

std::optional<std::u16string> Win32Platform::LocalAppDataFolder() {
  return KnownFolder(FOLDERID_LocalAppData);
}

std::optional<std::u16string> Win32Platform::ProgramDataFolder() {
  return KnownFolder(FOLDERID_ProgramData);
}

bool Win32Platform::IsAdministratorsSid(void* sid) const {
  return sid && (IsWellKnownSid(sid, WinLocalSystemSid) ||
                 IsWellKnownSid(sid, WinBuiltinAdministratorsSid));
}

namespace {

// 0 when the folder opened at `handle` (with READ_CONTROL) is a folder, no reparse point, and
// owned by the Administrators; else the error to refuse it with.
DWORD JudgeAdminFolder(const Win32Platform& platform, HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return GetLastError();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return kReparsePointRefusedError;
  }
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                      nullptr, nullptr, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return error;
  const std::unique_ptr<void, DescriptorFree> descriptor_owner(descriptor);
  return platform.IsAdministratorsSid(owner) ? 0 : kUntrustedOwnerError;
}

// Renames what `handle` opened (itself, never what a link there leads to) to an aside name of
// `path` that nobody could have taken beforehand (aside_name.h).
bool RenameAside(HANDLE handle, const std::u16string& path) {
  for (int attempt = 0; attempt < kAsideTries; ++attempt) {
    unsigned char random[kAsideRandomBytes] = {};
    if (!win32::FillRandom(random, sizeof(random))) return false;
    const std::wstring target(Wide(AsideName(path, random)));
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.data(), target.size() * sizeof(wchar_t));
    if (SetFileInformationByHandle(handle, FileRenameInfo, rename,
                                   static_cast<DWORD>(buffer.size()))) {
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

}  // namespace

bool Win32Platform::ProtectedFolder(const std::u16string& path, std::string_view sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::wstring sddl_wide = WideFromUtf8(sddl);
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl_wide.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return false;
  }
  const std::unique_ptr<void, DescriptorFree> descriptor_owner(descriptor);
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof(attributes);
  attributes.lpSecurityDescriptor = descriptor;
  if (CreateDirectoryW(Wide(path), &attributes)) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;

  // Only the Administrators may create in the program's folder, so what stands there is
  // normally the folder made here before. It is kept only as itself, from the Administrators,
  // and its access list is then replaced. That open asks for no data or delete access, so no
  // handle anyone holds on the folder, shared or not, can make it fail.
  {
    const Handle folder(OpenItself(path, READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   FILE_FLAG_BACKUP_SEMANTICS));
    if (folder.valid() && JudgeAdminFolder(*this, folder.get()) == 0) {
      BOOL present = FALSE;
      BOOL defaulted = FALSE;
      PACL access_list = nullptr;
      if (!GetSecurityDescriptorDacl(descriptor, &present, &access_list, &defaulted)) return false;
      const DWORD error =
          SetSecurityInfo(folder.get(), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, access_list, nullptr);
      if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return false;
      }
      return true;
    }
  }
  // Anything else there (a link, a file, a folder of another owner) is renamed aside through its
  // handle, opened itself (its own access list may leave the Administrators no more than the
  // delete right the parent gives them), and the folder is made anew.
  {
    const Handle untrusted(OpenItself(path, DELETE | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      FILE_FLAG_BACKUP_SEMANTICS));
    if (!untrusted.valid() || !RenameAside(untrusted.get(), path)) return false;
  }
  // Whatever has appeared there meanwhile makes this fail: nothing is taken over unjudged.
  return CreateDirectoryW(Wide(path), &attributes) != FALSE;
}

bool Win32Platform::CreateFolder(const std::u16string& path) {
  return CreateDirectoryW(Wide(path), nullptr) != FALSE;
}

namespace {

ProtectedFileResult WriteProtected(const Win32Platform& platform, const std::u16string& path,
                                   std::string_view sddl, std::string_view content, bool replace) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::wstring sddl_wide = WideFromUtf8(sddl);
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl_wide.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return Failed(ProtectedFileStep::kSecurityDescriptor, GetLastError());
  }

  std::unique_ptr<void, DescriptorFree> descriptor_owner(descriptor);

  // A link planted at the file or its folder would send the write (and the delete below)
  // somewhere else. The folder is opened itself and checked on its handle, which stays open
  // without delete sharing, so it cannot be renamed away and replaced by a link meanwhile.
  const std::u16string folder = FolderOf(path);
  const Handle folder_handle(
      OpenItself(folder.empty() ? u"." : folder, READ_CONTROL | FILE_READ_ATTRIBUTES,
                 FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_BACKUP_SEMANTICS));
  if (!folder_handle.valid()) {
    // A missing folder fails as creating a file in it would: path not found.
    const DWORD error = GetLastError();
    return Failed(ProtectedFileStep::kCreate,
                  error == ERROR_FILE_NOT_FOUND ? static_cast<DWORD>(ERROR_PATH_NOT_FOUND) : error);
  }
  if (const DWORD error = JudgeAdminFolder(platform, folder_handle.get())) {
    return Failed(ProtectedFileStep::kCreate, error);
  }

  // Opening an existing file keeps its old descriptor, so the file is always made anew: an
  // existing one is opened itself, checked, and deleted through its handle.
  if (replace) {
    const Handle old_file(OpenItself(path, DELETE | FILE_READ_ATTRIBUTES, 0, 0));
    if (old_file.valid()) {
      if (const DWORD error = RefuseReparsePoint(old_file.get())) {
        return Failed(ProtectedFileStep::kCreate, error);
      }
      if (!DeleteOnClose(old_file.get())) return Failed(ProtectedFileStep::kCreate, GetLastError());
    } else if (const DWORD error = GetLastError();
               error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return Failed(ProtectedFileStep::kCreate, error);
    }
  }

  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof(attributes);
  attributes.lpSecurityDescriptor = descriptor;
  attributes.bInheritHandle = FALSE;
  // CREATE_NEW of the object itself: whatever appeared at the path since the delete, a link
  // included, makes the create fail instead of being opened or followed.
  const Handle file(CreateFileW(Wide(path), GENERIC_WRITE | DELETE, 0, &attributes, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return Failed(ProtectedFileStep::kCreate, GetLastError());
  descriptor_owner.reset();

  DWORD written = 0;
  const bool fits = content.size() <= std::numeric_limits<DWORD>::max();
  const BOOL wrote = fits && WriteFile(file.get(), content.data(),
                                       static_cast<DWORD>(content.size()), &written, nullptr);
  if (!wrote || written != content.size()) {
    DWORD error = !fits ? static_cast<DWORD>(ERROR_INVALID_PARAMETER)
                        : (wrote ? static_cast<DWORD>(ERROR_WRITE_FAULT) : GetLastError());
    FlushFileBuffers(file.get());
    DeleteOnClose(file.get());
    return Failed(ProtectedFileStep::kWrite, error);
  }
  FlushFileBuffers(file.get());
  return {};
}

}  // namespace

ProtectedFileResult Win32Platform::WriteProtectedFile(const std::u16string& path,
                                                      std::string_view sddl,
                                                      std::string_view content) {
  return WriteProtected(*this, path, sddl, content, true);
}

ProtectedFileResult Win32Platform::CreateProtectedFile(const std::u16string& path,
                                                       std::string_view sddl,
                                                       std::string_view content) {
  return WriteProtected(*this, path, sddl, content, false);
}

bool Win32Platform::RemoveProtectedFile(const std::u16string& path) {
  // The folder is judged on its own handle, held without delete sharing so that it cannot be
  // swapped for a link before the file in it is opened.
  const std::u16string folder = FolderOf(path);
  const Handle folder_handle(
      OpenItself(folder.empty() ? u"." : folder, READ_CONTROL | FILE_READ_ATTRIBUTES,
                 FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_BACKUP_SEMANTICS));
  if (!folder_handle.valid()) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (const DWORD error = JudgeAdminFolder(*this, folder_handle.get())) {
    SetLastError(error);
    return false;
  }
  const Handle file(OpenItself(path, DELETE | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
  if (!file.valid()) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return false;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(kReparsePointRefusedError);
    return false;
  }
  return DeleteOnClose(file.get());
}

std::u16string Win32Platform::ModulePath() {
  return ReadModulePath([](char16_t* buffer, std::uint32_t size) -> std::uint32_t {
    return GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(buffer), size);
  });
}

bool Win32Platform::FileExists(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::uint32_t Win32Platform::LastError() { return GetLastError(); }

void Win32Platform::Sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

void Win32Platform::DebugOutput(std::string_view text) {
  const std::wstring wide = WideFromUtf8(text);
  OutputDebugStringW(wide.c_str());
}

LocalTime Win32Platform::Now() {
  SYSTEMTIME time{};
  GetLocalTime(&time);
  return {time.wYear,   time.wMonth,  time.wDay,         time.wHour,
          time.wMinute, time.wSecond, time.wMilliseconds};
}

void Win32Platform::WriteStdErr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void Win32Platform::FlushStdErr() { std::fflush(stderr); }

}  // namespace host::platform

#include "host/platform/win32/win32_platform.h"

// clang-format off
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>
#include <knownfolders.h>
// clang-format on

#include <cstdio>
#include <limits>

#include "host/platform/module_path.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

namespace host::platform {
namespace {

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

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

bool IsReparsePoint(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

ProtectedFileResult Failed(ProtectedFileStep step, DWORD error) {
  SetLastError(error);
  return {step, static_cast<std::uint32_t>(error)};
}

}  // namespace

std::optional<std::u16string> Win32Platform::LocalAppDataFolder() {
  PWSTR folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
  if (FAILED(result) || folder == nullptr) {
    CoTaskMemFree(folder);
    return std::nullopt;
  }
  std::u16string path(reinterpret_cast<const char16_t*>(folder));
  CoTaskMemFree(folder);
  return path;
}

bool Win32Platform::CreateFolder(const std::u16string& path) {
  return CreateDirectoryW(Wide(path), nullptr) != FALSE;
}

ProtectedFileResult Win32Platform::WriteProtectedFile(const std::u16string& path,
                                                      std::string_view sddl,
                                                      std::string_view content) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const std::wstring sddl_wide = WideFromUtf8(sddl);
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl_wide.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return Failed(ProtectedFileStep::kSecurityDescriptor, GetLastError());
  }

  // A link planted at the file or its folder would send the write (and the delete below)
  // somewhere else.
  const std::u16string folder = FolderOf(path);
  if (IsReparsePoint(path) || (!folder.empty() && IsReparsePoint(folder))) {
    LocalFree(descriptor);
    return Failed(ProtectedFileStep::kCreate, kReparsePointRefusedError);
  }

  // Opening an existing file keeps its old descriptor, so the file is always made anew.
  if (!DeleteFileW(Wide(path))) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      LocalFree(descriptor);
      return Failed(ProtectedFileStep::kCreate, error);
    }
  }

  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof(attributes);
  attributes.lpSecurityDescriptor = descriptor;
  attributes.bInheritHandle = FALSE;
  // CREATE_NEW: whatever appeared at the path since the delete is not opened.
  HANDLE file = CreateFileW(Wide(path), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD create_error = GetLastError();
  LocalFree(descriptor);
  if (file == INVALID_HANDLE_VALUE) return Failed(ProtectedFileStep::kCreate, create_error);

  DWORD written = 0;
  const bool fits = content.size() <= std::numeric_limits<DWORD>::max();
  const BOOL wrote = fits && WriteFile(file, content.data(), static_cast<DWORD>(content.size()),
                                       &written, nullptr);
  if (!wrote || written != content.size()) {
    DWORD error = !fits ? static_cast<DWORD>(ERROR_INVALID_PARAMETER)
                        : (wrote ? static_cast<DWORD>(ERROR_WRITE_FAULT) : GetLastError());
    FlushFileBuffers(file);
    CloseHandle(file);
    DeleteFileW(Wide(path));
    return Failed(ProtectedFileStep::kWrite, error);
  }
  FlushFileBuffers(file);
  CloseHandle(file);
  return {};
}

std::u16string Win32Platform::ModulePath() {
  return ReadModulePath([](char16_t* buffer, std::uint32_t size) -> std::uint32_t {
    return GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(buffer), size);
  });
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

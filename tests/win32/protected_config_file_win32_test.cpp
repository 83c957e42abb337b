// The protected configuration file written through the real Windows calls.
#include "host/protected_config_file.h"

// clang-format off
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/executable_path.h"
#include "host/platform/win32/win32_platform.h"
#include "host/product_names.h"
#include "tests/win32/wine_admin_platform.h"

namespace host {
namespace {

const wchar_t* W(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The names `folder` was moved aside to: its path followed by ".untrusted-" and anything.
std::vector<std::u16string> Asides(const std::u16string& folder) {
  std::vector<std::u16string> found;
  WIN32_FIND_DATAW data{};
  const HANDLE search = FindFirstFileW(W(folder + u".untrusted-*"), &data);
  if (search == INVALID_HANDLE_VALUE) return found;
  const std::u16string parent = folder.substr(0, folder.find_last_of(u'\\') + 1);
  do {
    found.push_back(parent + reinterpret_cast<const char16_t*>(data.cFileName));
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return found;
}

// Removes every aside folder of `folder` with a file "planted" in it.
void RemoveAsides(const std::u16string& folder) {
  for (const auto& aside : Asides(folder)) {
    DeleteFileW(W(aside + u"\\planted"));
    RemoveDirectoryW(W(aside));
  }
}

// Whether `path` is `folder` followed by ".untrusted-" and 16 hexadecimal digits.
bool IsRandomAside(const std::u16string& folder, const std::u16string& path) {
  const std::u16string prefix = folder + u".untrusted-";
  if (path.size() != prefix.size() + 16 || path.compare(0, prefix.size(), prefix) != 0)
    return false;
  return path.find_first_not_of(u"0123456789abcdef", prefix.size()) == std::u16string::npos;
}

std::optional<std::string> ReadWhole(const std::u16string& path) {
  HANDLE file = CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string content;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    content.append(buffer, read);
  }
  CloseHandle(file);
  return content;
}

// The file's access list as SDDL text, read back from the file system.
std::string DaclOf(const std::u16string& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(W(path), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return "<unreadable>";
  }
  LPWSTR text = nullptr;
  std::string result = "<unconvertible>";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    result.clear();
    for (const wchar_t* c = text; *c; ++c) result += static_cast<char>(*c);
    LocalFree(text);
  }
  LocalFree(descriptor);
  return result;
}

// GA is mapped to the file's full access when the descriptor lands on a file.
bool IsProtectedDacl(const std::string& dacl) {
  return dacl == "D:P(A;;GA;;;SY)(A;;GA;;;BA)" || dacl == "D:P(A;;FA;;;SY)(A;;FA;;;BA)";
}

// Wine 8 keeps a file's security as Unix mode bits and reads back LocalSystem and the owner
// with full access, plus Everyone when the mode lets others read.
bool IsWineOwnerOnlyDacl(const std::string& dacl) {
  return dacl.rfind("D:(A;;FA;;;SY)(A;;FA;;;", 0) == 0 &&
         dacl.find(";;;WD)") == std::string::npos && std::count(dacl.begin(), dacl.end(), '(') == 2;
}

bool CreateFileWithDescriptor(const std::u16string& path, const wchar_t* sddl,
                              std::string_view content) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  HANDLE file = CreateFileW(W(path), GENERIC_WRITE, 0, &attributes, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  LocalFree(descriptor);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
      written == content.size();
  CloseHandle(file);
  return ok;
}

class ProtectedConfigFileWin32Test : public testing::Test {
 protected:
  void SetUp() override {
    const std::u16string program_folder = ExecutableDirectory(windows_);
    ASSERT_FALSE(program_folder.empty()) << "GetModuleFileNameW gave no path";
    folder_ = program_folder + kProtectedFolderName;
    path_ = folder_ + u"\\tunnel.conf";
    DeleteFileW(W(path_));
  }
  void TearDown() override { DeleteFileW(W(path_)); }

  host_test::WineAdminPlatform<> windows_;
  std::u16string folder_;
  std::u16string path_;
  std::string message_;
};

TEST_F(ProtectedConfigFileWin32Test, WritesTheFileWithTheProtectedDescriptor) {
  RemoveDirectoryW(W(folder_));
  const std::string content = "[Interface]\r\nPrivateKey = c2VjcmV0\r\n";
  ASSERT_EQ(WriteProtectedConfigFile(windows_, kTunnelConfigFile, content, &message_), path_)
      << message_;
  EXPECT_EQ(ReadWhole(path_), content);
  const std::string dacl = DaclOf(path_);
  if (!IsProtectedDacl(dacl)) {
    ASSERT_TRUE(IsWineOwnerOnlyDacl(dacl)) << dacl;
    GTEST_SKIP() << "wine keeps file security as Unix mode bits, so the exact access list "
                    "cannot be read back; it shows the owner-only form "
                 << dacl;
  }
}

// The program itself runs on the default platform: under wine, where every file shows as the
// Unix user's, it must still take the folder it made as the administrators'.
TEST_F(ProtectedConfigFileWin32Test, TheProgramsOwnPlatformTakesTheFolderItMade) {
  RemoveDirectoryW(W(folder_));
  const auto program_platform = platform::MakeDefaultPlatform();
  EXPECT_EQ(WriteProtectedConfigFile(*program_platform, kTunnelConfigFile, "x", &message_), path_)
      << message_;
  EXPECT_EQ(ReadWhole(path_), "x");
}

TEST_F(ProtectedConfigFileWin32Test, ReplacesAnExistingFileWholeAndDropsItsOldDescriptor) {
  CreateDirectoryW(W(folder_), nullptr);
  ASSERT_TRUE(CreateFileWithDescriptor(path_, L"D:P(A;;GA;;;WD)", std::string(3000, 'o')));
  const std::string old_dacl = DaclOf(path_);
  ASSERT_NE(old_dacl.find(";;;WD)"), std::string::npos)
      << "the old file's access for Everyone is not visible: " << old_dacl;

  ASSERT_EQ(WriteProtectedConfigFile(windows_, kTunnelConfigFile, "new", &message_), path_)
      << message_;
  EXPECT_EQ(ReadWhole(path_), "new");
  const std::string dacl = DaclOf(path_);
  EXPECT_TRUE(IsProtectedDacl(dacl) || IsWineOwnerOnlyDacl(dacl))
      << "old descriptor kept: " << dacl;

  ASSERT_EQ(WriteProtectedConfigFile(windows_, kTunnelConfigFile, "", &message_), path_)
      << message_;
  EXPECT_EQ(ReadWhole(path_), "");
}

// A handle held on the Administrators' folder without delete sharing (a command window whose
// current folder it is) does not keep it from being judged and repaired, nor a file from being
// written in it: that open asks for no data or delete access.
TEST_F(ProtectedConfigFileWin32Test, AHandleHeldOnTheFolderWithoutDeleteSharingDeniesNothing) {
  CreateDirectoryW(W(folder_), nullptr);
  const HANDLE held = CreateFileW(W(folder_), FILE_LIST_DIRECTORY | FILE_TRAVERSE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
  // The hold is real: an open asking for delete access fails while it stands.
  const HANDLE deleting = CreateFileW(W(folder_), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const DWORD refused = GetLastError();
  if (deleting != INVALID_HANDLE_VALUE) CloseHandle(deleting);
  EXPECT_EQ(deleting, INVALID_HANDLE_VALUE);
  EXPECT_EQ(refused, static_cast<DWORD>(ERROR_SHARING_VIOLATION));

  EXPECT_EQ(WriteProtectedConfigFile(windows_, kTunnelConfigFile, "held", &message_), path_)
      << message_;
  CloseHandle(held);
  EXPECT_EQ(ReadWhole(path_), "held");
  EXPECT_TRUE(Asides(folder_).empty());
}

// Whether a link made at `path` is a reparse point when opened itself, as the writer opens it.
// Wine 8 creates no Windows links (CreateSymbolicLinkW reports success and makes nothing) and
// follows a Unix link even when asked to open the link itself.
std::string LinkNotVisible(const std::u16string& path, bool made) {
  if (!made) return "CreateSymbolicLinkW failed";
  const HANDLE handle = CreateFileW(
      W(path), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return "CreateSymbolicLinkW reports success but creates nothing (a stub in wine 8)";
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = GetFileInformationByHandle(handle, &info);
  CloseHandle(handle);
  if (!read || !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return "the link is followed even when it is opened itself";
  }
  return {};
}

TEST_F(ProtectedConfigFileWin32Test, RefusesASymbolicLinkAtThePath) {
  CreateDirectoryW(W(folder_), nullptr);
  const std::u16string target = folder_ + u"\\elsewhere.txt";
  ASSERT_TRUE(CreateFileWithDescriptor(target, L"D:(A;;GA;;;WD)", "untouched"));
  const bool linked = CreateSymbolicLinkW(W(path_), W(target), 0);
  if (const std::string why = LinkNotVisible(path_, linked); !why.empty()) {
    DeleteFileW(W(path_));
    DeleteFileW(W(target));
    GTEST_SKIP() << "no reparse point can be made here: " << why;
  }

  EXPECT_EQ(WriteProtectedConfigFile(windows_, kTunnelConfigFile, "secret", &message_), u"");
  EXPECT_EQ(message_, "could not create tunnel config (win32 error 1920)");
  EXPECT_EQ(ReadWhole(target), "untouched");
  DeleteFileW(W(path_));
  DeleteFileW(W(target));
}

TEST_F(ProtectedConfigFileWin32Test, AFolderThatIsALinkIsReplaced) {
  const std::u16string elsewhere = folder_ + u"-elsewhere";
  CreateDirectoryW(W(elsewhere), nullptr);
  RemoveDirectoryW(W(folder_));
  const bool linked = CreateSymbolicLinkW(W(folder_), W(elsewhere), SYMBOLIC_LINK_FLAG_DIRECTORY);
  if (const std::string why = LinkNotVisible(folder_, linked); !why.empty()) {
    RemoveDirectoryW(W(folder_));
    RemoveDirectoryW(W(elsewhere));
    GTEST_SKIP() << "no reparse point can be made here: " << why;
  }

  // The link is moved aside, itself, and the folder made anew.
  EXPECT_EQ(WriteProtectedConfigFile(windows_, kTunnelConfigFile, "secret", &message_), path_);
  EXPECT_FALSE(ReadWhole(elsewhere + u"\\tunnel.conf").has_value());
  DeleteFileW(W(path_));
  RemoveDirectoryW(W(folder_));
  RemoveAsides(folder_);
  RemoveDirectoryW(W(elsewhere));
}

// Under wine every folder shows as the Unix user's: to the plain layer, a user's folder. One
// found at the protected folder's path is moved aside whole, what it holds with it, and the
// folder made anew; nothing is written into it.
TEST_F(ProtectedConfigFileWin32Test, AUsersFolderIsMovedAsideAndMadeAnew) {
  platform::Win32Platform plain;
  if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
    GTEST_SKIP() << "only wine shows every folder as a user's";
  RemoveAsides(folder_);
  CreateDirectoryW(W(folder_), nullptr);
  ASSERT_TRUE(CreateFileWithDescriptor(folder_ + u"\\planted", L"D:(A;;GA;;;WD)", "user's"));

  EXPECT_TRUE(plain.ProtectedFolder(folder_, kProtectedFolderSddl)) << GetLastError();
  const auto asides = Asides(folder_);
  ASSERT_EQ(asides.size(), 1u);
  const std::u16string aside = asides[0];
  EXPECT_TRUE(IsRandomAside(folder_, aside));
  EXPECT_EQ(ReadWhole(aside + u"\\planted"), "user's");
  EXPECT_FALSE(ReadWhole(folder_ + u"\\planted").has_value());
  // The new folder is again a user's to the plain layer: a write into it is refused.
  EXPECT_FALSE(plain.WriteProtectedFile(path_, kProtectedConfigSddl, "secret").ok());
  EXPECT_EQ(GetLastError(), platform::kUntrustedOwnerError);
  EXPECT_FALSE(ReadWhole(path_).has_value());
  EXPECT_FALSE(plain.RemoveProtectedFile(aside + u"\\planted"));
  EXPECT_EQ(GetLastError(), platform::kUntrustedOwnerError);
  RemoveAsides(folder_);
}

// A user who made the folder and 200 numbered aside names first still leaves the program its
// folder: the aside name is one nobody could know beforehand.
TEST_F(ProtectedConfigFileWin32Test, AFolderSquattedWithTwoHundredAsideNamesIsStillReplaced) {
  platform::Win32Platform plain;
  if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
    GTEST_SKIP() << "only wine shows every folder as a user's";
  RemoveAsides(folder_);
  CreateDirectoryW(W(folder_), nullptr);
  ASSERT_TRUE(CreateFileWithDescriptor(folder_ + u"\\planted", L"D:(A;;GA;;;WD)", "user's"));
  for (int n = 1; n <= 200; ++n) {
    const std::string number = std::to_string(n);
    ASSERT_TRUE(CreateDirectoryW(
        W(folder_ + u".untrusted-" + std::u16string(number.begin(), number.end())), nullptr));
  }

  EXPECT_TRUE(plain.ProtectedFolder(folder_, kProtectedFolderSddl)) << GetLastError();
  std::vector<std::u16string> fresh;
  for (const auto& aside : Asides(folder_)) {
    if (IsRandomAside(folder_, aside)) fresh.push_back(aside);
  }
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(ReadWhole(fresh[0] + u"\\planted"), "user's");
  EXPECT_FALSE(ReadWhole(folder_ + u"\\planted").has_value());
  RemoveAsides(folder_);
}

}  // namespace
}  // namespace host

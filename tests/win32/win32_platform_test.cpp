// The small calls of the real platform layer.
#include "host/platform/win32/win32_platform.h"

#include <gtest/gtest.h>
#include <sddl.h>
#include <windows.h>

#include <iostream>
#include <string>

#include "host/win32_error_text.h"

namespace host::platform {
namespace {

TEST(Win32Platform, LastErrorIsTheThreadsOwn) {
  Win32Platform windows;
  // ERROR_ACCESS_DENIED is 5, the number expected in the text. It is set after the platform object
  // is built, so the constructor cannot overwrite it.
  SetLastError(ERROR_ACCESS_DENIED);
  std::string text;
  Win32ErrorText(windows, &text, "could not open", true);
  EXPECT_EQ(text, "could not open (win32 error 5)");
}

TEST(Win32Platform, CreateFolderReportsAnExistingFolder) {
  Win32Platform windows;
  const auto local = windows.LocalAppDataFolder();
  ASSERT_TRUE(local);
  const std::u16string folder = *local + u"\\orvanta-test-folder";
  // Clears a folder left by an interrupted run, which would make the first CreateFolder fail.
  RemoveDirectoryW(reinterpret_cast<const wchar_t*>(folder.c_str()));
  EXPECT_TRUE(windows.CreateFolder(folder));
  EXPECT_FALSE(windows.CreateFolder(folder));
  // The error is read before another Windows call of the test can replace it.
  EXPECT_EQ(windows.LastError(), static_cast<std::uint32_t>(ERROR_ALREADY_EXISTS));
  RemoveDirectoryW(reinterpret_cast<const wchar_t*>(folder.c_str()));
}

TEST(Win32Platform, FileExistsOnlyForAFile) {
  Win32Platform windows;
  const auto local = windows.LocalAppDataFolder();
  ASSERT_TRUE(local);
  const std::u16string folder = *local + u"\\orvanta-exists-folder";
  const std::u16string file = *local + u"\\orvanta-exists-file.dll";
  const auto* wide_folder = reinterpret_cast<const wchar_t*>(folder.c_str());
  const auto* wide_file = reinterpret_cast<const wchar_t*>(file.c_str());
  // The result is not checked, since a folder left from an earlier run serves as well.
  // CREATE_ALWAYS does the same for the file.
  CreateDirectoryW(wide_folder, nullptr);
  HANDLE handle = CreateFileW(wide_file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // The handle was opened without sharing, so while it stayed open DeleteFileW below would fail.
  CloseHandle(handle);
  EXPECT_TRUE(windows.FileExists(file));
  EXPECT_FALSE(windows.FileExists(folder));
  EXPECT_FALSE(windows.FileExists(file + u".missing"));
  DeleteFileW(wide_file);
  RemoveDirectoryW(wide_folder);
  EXPECT_FALSE(windows.FileExists(file));
}

TEST(Win32Platform, LocalTimeIsPlausible) {
  Win32Platform windows;
  const LocalTime now = windows.Now();
  // Only ranges are checked, as the exact time cannot be known. The two calls at the end have no
  // result to compare; the test shows that they return, the first with a three-byte UTF-8
  // character in its text.
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.millisecond >= 0 && now.millisecond <= 999);
  windows.DebugOutput("[orvanta/test] debugger output \xE2\x82\xAC");
  windows.Sleep(0);
}

// Returns at most 256 bytes, enough for the short texts here. A file that cannot be opened gives a
// marker text, so a comparison fails with a readable message instead of looking like an empty
// file.
std::string ReadWhole(const std::u16string& path) {
  HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  char buffer[256];
  DWORD read = 0;
  ReadFile(file, buffer, sizeof buffer, &read, nullptr);
  CloseHandle(file);
  return std::string(buffer, read);
}

// The tunnel service appends to its log in a folder the user owns: a plain file gets the
// lines, a second name of another file is refused.
TEST(Win32Platform, AppendGoesOnlyToAFileWithOneName) {
  Win32Platform windows;
  const auto local = windows.LocalAppDataFolder();
  ASSERT_TRUE(local);
  const std::u16string folder = *local + u"\\orvanta-append-test";
  const std::u16string log = folder + u"\\awg.log";
  const std::u16string victim = folder + u"\\victim.txt";
  const std::u16string linked = folder + u"\\linked.log";
  const auto wide = [](const std::u16string& path) {
    return reinterpret_cast<const wchar_t*>(path.c_str());
  };
  // Leftovers must go first: old text in the log would spoil the exact comparison, and
  // CreateHardLinkW fails when the new name already exists.
  for (const auto* path : {&log, &victim, &linked}) DeleteFileW(wide(*path));
  CreateDirectoryW(wide(folder), nullptr);

  EXPECT_TRUE(windows.AppendTextToFile(log, "one\n"));
  EXPECT_TRUE(windows.AppendTextToFile(log, "two\n"));
  // Each \n arrives in the file as \r\n, and the second call adds to the first line instead of
  // replacing it.
  EXPECT_EQ(ReadWhole(log), "one\r\ntwo\r\n");

  ASSERT_TRUE(windows.AppendTextToFile(victim, "system\n"));
  // From here the file has two names. File systems without hard links cannot set up this case, so
  // that is printed as a note and does not fail the test.
  if (CreateHardLinkW(wide(linked), wide(victim), nullptr)) {
    EXPECT_FALSE(windows.AppendTextToFile(linked, "planted\n"));
    EXPECT_EQ(windows.LastError(), kReparsePointRefusedError);
    // Read through the other name, the file must still hold only its first line: the refusal has
    // to come before anything is written.
    EXPECT_EQ(ReadWhole(victim), "system\r\n");
  } else {
    std::cout << "[  NOTE    ] no hard links here (error " << GetLastError() << ")\n";
  }
  // The files go before the folder, because RemoveDirectoryW removes only an empty one.
  for (const auto* path : {&log, &victim, &linked}) DeleteFileW(wide(*path));
  RemoveDirectoryW(wide(folder));
}

// A folder made anew carries the protected descriptor, and files made in it inherit it.
TEST(Win32Platform, ProtectedFolderIsMadeWithItsDescriptor) {
  Win32Platform windows;
  const auto local = windows.LocalAppDataFolder();
  ASSERT_TRUE(local);
  const std::u16string folder = *local + u"\\orvanta-protected-test";
  RemoveDirectoryW(reinterpret_cast<const wchar_t*>(folder.c_str()));
  // In the descriptor, P blocks entries inherited from the parent, OICI passes each entry on to
  // files and subfolders, and GA grants full access to SYSTEM (SY) and the administrators (BA).
  EXPECT_TRUE(windows.ProtectedFolder(folder, "D:P(A;OICI;GA;;;SY)(A;OICI;GA;;;BA)"));
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(folder.c_str()));
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  // The parent folder is missing too, and the call must fail rather than create the whole path.
  EXPECT_FALSE(windows.ProtectedFolder(folder + u"\\missing\\below", "D:P(A;;GA;;;SY)"));
  RemoveDirectoryW(reinterpret_cast<const wchar_t*>(folder.c_str()));
}

// The owner is judged apart from the access list: a file that grants only SYSTEM access is
// still a user's when a user owns it (the owner may rewrite the list at will). Under wine every
// file is owned by the Unix user, which the plain layer takes for a user.
TEST(Win32Platform, AUsersFileIsNotAdminOnlyWhateverItsAccessList) {
  if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
    GTEST_SKIP() << "only wine makes every file a user's";
  Win32Platform windows;
  const auto program_data = windows.ProgramDataFolder();
  ASSERT_TRUE(program_data);
  const std::u16string path = *program_data + u"\\orvanta-owner-test";
  const wchar_t* wide = reinterpret_cast<const wchar_t*>(path.c_str());
  // CREATE_NEW below fails if the file exists, so one left from an earlier run is removed first.
  DeleteFileW(wide);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)", 1,
                                                                   &descriptor, nullptr));
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  // The new access list does not limit the handle that creates the file, so this works although
  // only SYSTEM is listed. Share mode 0 makes the handle exclusive, and DELETE access is what
  // allows the file to be deleted through it.
  HANDLE file = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE | DELETE, 0, &attributes, CREATE_NEW,
                            0, nullptr);
  // The descriptor was allocated by the conversion call and is needed only until the file is
  // created.
  LocalFree(descriptor);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_FALSE(windows.ExclusiveFileIsAdminOnly(file));
  // The file is deleted through the open handle, so this has to come before the close.
  windows.ExclusiveFileDelete(file);
  windows.ExclusiveFileClose(file);
}

}  // namespace
}  // namespace host::platform

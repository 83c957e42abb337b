// The small calls of the real platform layer.
#include "host/platform/win32/win32_platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "host/win32_error_text.h"

namespace host::platform {
namespace {

TEST(Win32Platform, LastErrorIsTheThreadsOwn) {
  Win32Platform windows;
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
  RemoveDirectoryW(reinterpret_cast<const wchar_t*>(folder.c_str()));
  EXPECT_TRUE(windows.CreateFolder(folder));
  EXPECT_FALSE(windows.CreateFolder(folder));
  EXPECT_EQ(windows.LastError(), static_cast<std::uint32_t>(ERROR_ALREADY_EXISTS));
  RemoveDirectoryW(reinterpret_cast<const wchar_t*>(folder.c_str()));
}

TEST(Win32Platform, LocalTimeIsPlausible) {
  Win32Platform windows;
  const LocalTime now = windows.Now();
  EXPECT_GE(now.year, 2024);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.millisecond >= 0 && now.millisecond <= 999);
  windows.DebugOutput("[orvanta/test] debugger output \xE2\x82\xAC");
  windows.Sleep(0);
}

}  // namespace
}  // namespace host::platform

/*
 * Checks the lookup of the running program's path against real Windows: folder and file name must
 * join back into the whole path, and the folder must exist on disk.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "host/executable_path.h"
#include "host/platform/win32/win32_platform.h"

namespace host {
namespace {

TEST(ExecutablePathWin32, NamesThisTestProgramAndItsFolder) {
  platform::Win32Platform windows;
  const std::u16string path = ExecutablePath(windows);
  const std::u16string name = u"platform_win32_tests.exe";
  // A shorter path would make the unsigned subtraction below wrap, so the test stops here.
  ASSERT_GT(path.size(), name.size());
  EXPECT_EQ(path.substr(path.size() - name.size()), name);

  const std::u16string directory = ExecutableDirectory(windows);
  EXPECT_EQ(directory + u"\\" + name, path);
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(directory.c_str()));
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace
}  // namespace host

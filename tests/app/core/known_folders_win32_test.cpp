#include <gtest/gtest.h>
#include <windows.h>

#include "app/core/config/known_folders.h"

namespace app {
namespace {

TEST(KnownFoldersWin32, RoamingAppDataIsAnExistingAbsoluteFolder) {
  const std::u16string folder = roamingAppDataFolder();
  ASSERT_GT(folder.size(), 3u);
  EXPECT_EQ(folder[1], u':');
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(folder.c_str()));
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(KnownFoldersWin32, SystemFolderIsAnExistingAbsoluteFolder) {
  const std::u16string folder = systemFolder();
  ASSERT_GT(folder.size(), 3u);
  EXPECT_EQ(folder[1], u':');
  const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(folder.c_str()));
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace
}  // namespace app

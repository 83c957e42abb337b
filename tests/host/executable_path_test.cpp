/*
 * Checks how the host finds its own program path and the folder that holds it, against simulated
 * Windows answers. The path query starts with room for 260 characters and doubles it until the
 * answer fits, and the folder is whatever stands before the last separator of either kind. A
 * failed query gives empty text for both.
 */
#include "host/executable_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/platform/sim/sim_windows.h"

namespace host {
namespace {

using platform::SimFault;
using platform::SimWindows;
using testing::ElementsAre;

TEST(ExecutablePath, ShortPathTakesOneQuery) {
  SimWindows windows;
  EXPECT_EQ(ExecutablePath(windows), u"C:\\Program Files\\Orvanta\\Orvanta.exe");
  EXPECT_THAT(windows.ModulePathQueries(), ElementsAre(260));
}

TEST(ExecutablePath, DoublesTheBufferUntilThePathFits) {
  SimWindows windows;
  // 260 characters exactly fill the first buffer (no room for the zero): ask again.
  const std::u16string exactly = u"C:\\" + std::u16string(253, u'a') + u".exe";
  // The prefix has 3 characters and the suffix 4, so 3 + 253 + 4 = 260; the assert keeps the case
  // on the boundary if the literals change.
  ASSERT_EQ(exactly.size(), 260u);
  windows.SetModulePath(exactly);
  EXPECT_EQ(ExecutablePath(windows), exactly);
  EXPECT_THAT(windows.ModulePathQueries(), ElementsAre(260, 520));

  SimWindows deep;
  // 7 + 1500 + 6 = 1513 characters: too long for 1040, so the fourth query, with 2080, is the
  // first that fits.
  const std::u16string long_path = u"\\\\?\\C:\\" + std::u16string(1500, u'd') + u"\\O.exe";
  deep.SetModulePath(long_path);
  EXPECT_EQ(ExecutablePath(deep), long_path);
  EXPECT_THAT(deep.ModulePathQueries(), ElementsAre(260, 520, 1040, 2080));
}

TEST(ExecutablePath, EmptyWhenWindowsAnswersNothing) {
  SimWindows windows;
  windows.InjectFault(SimFault::kModulePath, 5);
  // Injected twice because two lookups follow.
  windows.InjectFault(SimFault::kModulePath, 5);
  EXPECT_EQ(ExecutablePath(windows), u"");
  EXPECT_EQ(ExecutableDirectory(windows), u"");
}

TEST(ExecutableDirectory, OfTheRunningProgram) {
  SimWindows windows;
  EXPECT_EQ(ExecutableDirectory(windows), u"C:\\Program Files\\Orvanta");
  windows.SetModulePath(u"D:\\Orvanta.exe");
  // The result has no trailing separator even at a drive's root, so a caller has to add one before
  // a file name.
  EXPECT_EQ(ExecutableDirectory(windows), u"D:");
}

TEST(ExecutableDirectory, CutsBeforeTheLastSeparator) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"C:\\Program Files\\Orvanta\\Orvanta.exe", u"C:\\Program Files\\Orvanta"},
      {u"C:\\Orvanta.exe", u"C:"},
      {u"C:/apps/orvanta/Orvanta.exe", u"C:/apps/orvanta"},
      {u"C:\\apps/mixed\\Orvanta.exe", u"C:\\apps/mixed"},
      {u"C:/apps\\mixed/Orvanta.exe", u"C:/apps\\mixed"},
      {u"Orvanta.exe", u""},
      {u"", u""},
  };
  for (const auto& [path, directory] : cases) {
    EXPECT_EQ(DirectoryOf(path), directory);
  }
}

}  // namespace
}  // namespace host

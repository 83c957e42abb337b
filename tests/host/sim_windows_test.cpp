/*
 * Holds the simulated Windows to the behaviour that other host tests build on: clock, console,
 * files with owners and access lists, hard links, folders and injected faults. Each test makes its
 * own SimWindows, arranges entries in it, calls the platform operation and reads back the result,
 * the last error or the stored entry. Error codes are checked along with success, because a
 * simulation that failed for the wrong reason would let host code pass for the wrong reason too.
 */
#include "host/platform/sim/sim_windows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "host/platform/sim/sim_errors.h"

namespace host::platform {
namespace {

using testing::ElementsAre;

TEST(SimWindows, SleepMovesTheLocalClockAcrossDaysAndLeapYears) {
  SimWindows windows;
  EXPECT_EQ(windows.Now(), (LocalTime{2024, 3, 5, 9, 7, 2, 45}));
  windows.SetLocalTime({2024, 2, 28, 23, 59, 59, 999});
  // 999 ms plus 2 is 1001, which carries through seconds, minutes and hours into the next day and
  // leaves 1 ms. The day is 29 February because 2024 is a leap year.
  windows.Sleep(2);
  EXPECT_EQ(windows.Now(), (LocalTime{2024, 2, 29, 0, 0, 0, 1}));
  windows.SetLocalTime({2023, 12, 31, 23, 59, 59, 500});
  // Exactly one day in milliseconds, so the time of day stays the same while day, month and year
  // all roll over.
  windows.Sleep(86'400'000);
  EXPECT_EQ(windows.Now(), (LocalTime{2025 - 1, 1, 1, 23, 59, 59, 500}));
  EXPECT_THAT(windows.Sleeps(), ElementsAre(2, 86'400'000));
}

TEST(SimWindows, StandardErrorReachesTheConsoleOnFlush) {
  SimWindows windows;
  windows.WriteStdErr("one\n");
  windows.WriteStdErr("two\n");
  EXPECT_EQ(windows.StdErrFlushed(), "");
  EXPECT_EQ(windows.StdErrPending(), "one\ntwo\n");
  windows.FlushStdErr();
  EXPECT_EQ(windows.StdErrFlushed(), "one\ntwo\n");
  EXPECT_EQ(windows.StdErrPending(), "");
  EXPECT_EQ(windows.StdErrFlushCount(), 1);
  windows.DebugOutput("seen by the debugger");
  EXPECT_THAT(windows.DebugOutputs(), ElementsAre("seen by the debugger"));
}

// Files go into, and out of, a folder only when the Administrators own it, judged on the
// folder itself: a user's folder, or a link, could lead the write or the delete anywhere.
TEST(SimWindows, ProtectedWritesAndDeletesNeedTheAdministratorsFolder) {
  // The access list gives everyone full access, so a refusal can only come from the owner.
  const std::string user = std::string("O:") + SimWindows::kUserSid + "D:(A;OICI;GA;;;WD)";
  struct Case {
    const char* name;
    std::function<void(SimWindows&)> folder;
    std::uint32_t error;  // 0: both go through
  } cases[] = {
      {"the Administrators'", [](SimWindows& w) { w.AddFolders(u"C:\\d", "O:BAD:"); }, 0},
      {"SYSTEM's", [](SimWindows& w) { w.AddFolders(u"C:\\d", "O:SYD:"); }, 0},
      {"a user's", [&](SimWindows& w) { w.AddFolders(u"C:\\d", user); }, kUntrustedOwnerError},
      {"a link", [](SimWindows& w) { w.AddReparsePoint(u"C:\\d", u"C:\\Windows"); },
       kReparsePointRefusedError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimWindows windows;
    windows.AddFolders(u"C:\\Windows");
    // The link case points C:\d at this folder, so a write or delete that followed the link would
    // reach this file. The last check of the loop shows that it did not.
    windows.AddFile(u"C:\\Windows\\f", "system");
    c.folder(windows);
    const auto written = windows.WriteProtectedFile(u"C:\\d\\f", "D:P(A;;GA;;;SY)", "new");
    EXPECT_EQ(written.error, c.error);
    // The refused write left nothing behind. With a file in place, the delete has something to
    // remove and must fail for the folder's sake, not because the file is missing.
    if (c.error != 0) windows.AddFile(u"C:\\d\\f", "planted");
    EXPECT_EQ(windows.RemoveProtectedFile(u"C:\\d\\f"), c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(windows.LastError(), c.error);
    }
    EXPECT_EQ(windows.Entry(u"C:\\Windows\\f")->content, "system");
  }
}

// The descriptor must name Administrators or SYSTEM as owner and carry an access list that lets in
// nobody else. A deny entry does no harm, but a missing or null list, or an object entry even for
// SYSTEM, disqualifies the file.
TEST(SimWindows, AnAdminOnlyFileHasTheirOwnerTheirAccessListAndOneName) {
  struct Case {
    const char* name;
    std::string security;
    bool linked;
    bool admin_only;
  } cases[] = {
      {"protected", "O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)", false, true},
      {"SYSTEM's, with a deny entry", "O:SYD:P(D;;GA;;;WD)(A;;GA;;;SY)", false, true},
      {"a user's", std::string("O:") + SimWindows::kUserSid + "D:P(A;;GA;;;SY)", false, false},
      {"readable by users", "O:BAD:P(A;;GA;;;SY)(A;;FR;;;BU)", false, false},
      {"no access list", "O:BA", false, false},
      {"a null access list", "O:BAD:NO_ACCESS_CONTROL", false, false},
      {"an object entry", "O:BAD:P(OA;;GA;;;SY)", false, false},
      {"a second name", "O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimWindows windows;
    windows.AddFile(u"C:\\d\\f", "x", c.security);
    // This case has the same descriptor as the first one, so the second name alone turns the
    // answer to false.
    if (c.linked) windows.AddHardLink(u"C:\\d\\other", u"C:\\d\\f");
    auto* file = windows.ExclusiveFileOpen(u"C:\\d\\f");
    ASSERT_TRUE(file);
    EXPECT_EQ(windows.ExclusiveFileIsAdminOnly(file), c.admin_only);
    windows.ExclusiveFileClose(file);
  }
}

TEST(SimWindows, HardLinksShareTheirContentUntilTheLastNameGoes) {
  SimWindows windows;
  windows.AddFile(u"C:\\d\\f", "shared");
  windows.AddHardLink(u"C:\\d\\g", u"C:\\d\\f");
  auto* file = windows.ExclusiveFileOpen(u"C:\\d\\g");
  ASSERT_TRUE(file);
  // Zeroes through the name g all 6 bytes of "shared"; the check then reads them through f.
  windows.ExclusiveFileZero(file, 6);
  windows.ExclusiveFileClose(file);
  EXPECT_EQ(windows.Entry(u"C:\\d\\f")->content, std::string(6, '\0'));
  windows.RemoveEntry(u"C:\\d\\g");
  EXPECT_EQ(windows.Entry(u"C:\\d\\f")->content, std::string(6, '\0'));
}

TEST(SimWindows, CreateFolderAnswersLikeCreateDirectory) {
  SimWindows windows;
  EXPECT_TRUE(windows.CreateFolder(u"C:\\data"));
  // Paths are compared without regard to letter case, slash direction or a trailing separator.
  EXPECT_FALSE(windows.CreateFolder(u"c:/DATA/"));  // same folder, other spelling
  EXPECT_EQ(windows.LastError(), sim_error::kAlreadyExists);
  EXPECT_FALSE(windows.CreateFolder(u"C:\\missing\\child"));
  EXPECT_EQ(windows.LastError(), sim_error::kPathNotFound);
  // The fault replaces the outcome of the next call: it fails with this code and creates nothing,
  // although the parent folder exists.
  windows.InjectFault(SimFault::kCreateFolder, sim_error::kAccessDenied);
  EXPECT_FALSE(windows.CreateFolder(u"C:\\denied"));
  EXPECT_EQ(windows.LastError(), sim_error::kAccessDenied);
  EXPECT_FALSE(windows.Exists(u"C:\\denied"));
}

TEST(SimWindows, ProtectedFileNeedsAWellFormedDescriptorAndAnExistingFolder) {
  SimWindows windows;
  const std::u16string path = u"C:\\data\\file.conf";
  // In turn: empty text, an unknown section, an entry with five fields instead of six, an unclosed
  // entry, and an owner tag without an owner.
  for (std::string_view bad : {"", "X:P", "D:P(A;;GA;;SY)", "D:P(A;;GA;;;SY", "O:D:P"}) {
    // The folder is missing as well at this point, so these cases also show that the descriptor is
    // examined before the path.
    const auto result = windows.WriteProtectedFile(path, bad, "x");
    EXPECT_EQ(result.failed_step, ProtectedFileStep::kSecurityDescriptor) << bad;
    EXPECT_EQ(result.error, sim_error::kInvalidParameter) << bad;
  }
  auto result = windows.WriteProtectedFile(path, "D:P(A;;GA;;;SY)", "x");
  EXPECT_EQ(result.failed_step, ProtectedFileStep::kCreate);
  EXPECT_EQ(result.error, sim_error::kPathNotFound);
  EXPECT_EQ(windows.LastError(), sim_error::kPathNotFound);

  // With the parent folder in place, the same path that failed above can be written.
  windows.AddFolders(u"C:\\data");
  EXPECT_TRUE(windows.WriteProtectedFile(path, "O:SYG:SYD:P(A;;GA;;;SY)", "x").ok());
  // A folder standing at the path is not replaced.
  windows.AddFolders(u"C:\\data\\sub");
  result = windows.WriteProtectedFile(u"C:\\data\\sub", "D:P(A;;GA;;;SY)", "x");
  EXPECT_EQ(result.failed_step, ProtectedFileStep::kCreate);
  EXPECT_EQ(result.error, sim_error::kAccessDenied);
}

TEST(SimWindows, FaultsOfOneKindAreUsedUpInOrder) {
  SimWindows windows;
  // Faults of a kind form a queue and each call takes one. The first write gets 5, the second 32,
  // and the third finds none left and succeeds.
  windows.InjectFault(SimFault::kCreateFile, 5);
  windows.InjectFault(SimFault::kCreateFile, 32);
  const std::u16string path = u"C:\\ProgramData\\f";
  EXPECT_EQ(windows.WriteProtectedFile(path, "D:P", "").error, 5u);
  EXPECT_EQ(windows.WriteProtectedFile(path, "D:P", "").error, 32u);
  EXPECT_TRUE(windows.WriteProtectedFile(path, "D:P", "").ok());
}

TEST(SimWindows, LocalAppDataCanBeUnresolvable) {
  SimWindows windows;
  EXPECT_EQ(windows.LocalAppDataFolder(), std::u16string(SimWindows::kDefaultLocalAppData));
  windows.SetLocalAppData(std::nullopt);
  EXPECT_EQ(windows.LocalAppDataFolder(), std::nullopt);
}

TEST(SimWindows, EachObjectIsAFreshWindows) {
  SimWindows first;
  first.AddFile(u"C:\\a.txt", "a");
  // The last error belongs to the object, not to the thread or process, so the second one starts
  // at 0.
  first.SetLastError(7);
  SimWindows second;
  EXPECT_FALSE(second.Exists(u"C:\\a.txt"));
  EXPECT_EQ(second.LastError(), 0u);
}

}  // namespace
}  // namespace host::platform

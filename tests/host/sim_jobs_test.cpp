/*
 * Pins down the parts of the simulated Windows that child processes depend on: command-line
 * splitting, jobs, process lifetimes in virtual time, and base64 decoding. A program is installed
 * with a function that returns its behaviour, then launched suspended, resumed and waited for. The
 * waits move the simulated clock, so no real time needs to pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/platform/sim/sim_windows.h"

namespace {

using host::platform::Platform;
using host::platform::SimChildBehaviour;
using host::platform::SimWindows;
using host::platform::SplitWindowsCommandLine;

TEST(SplitWindowsCommandLineTest, FollowsTheWindowsRules) {
  // After the program name, backslashes matter only before a quote: two give one backslash and the
  // quote still opens or closes, while one makes the quote literal. So a\\"b c" becomes a\b c, and
  // a\\b keeps both backslashes. Inside quotes a doubled quote yields one quote character.
  const std::vector<std::pair<std::u16string, std::vector<std::u16string>>> cases = {
      {u"\"C:\\Program Files\\a.exe\" -c \"C:\\x y\\f.json\" -i 1",
       {u"C:\\Program Files\\a.exe", u"-c", u"C:\\x y\\f.json", u"-i", u"1"}},
      {u"C:\\a\\b.exe  x\ty ", {u"C:\\a\\b.exe", u"x", u"y"}},
      {u"\"C:\\a\\\" x", {u"C:\\a\\", u"x"}},  // no escapes in the program name
      {u"p a\\\\\"b c\"", {u"p", u"a\\b c"}},
      {u"p a\\\"b", {u"p", u"a\"b"}},
      {u"p a\\\\b", {u"p", u"a\\\\b"}},
      {u"p \"\"", {u"p", u""}},
      {u"p \"a\"\"b\"", {u"p", u"a\"b"}},
      {u"p", {u"p"}},
  };
  for (const auto& [line, arguments] : cases) {
    EXPECT_EQ(SplitWindowsCommandLine(line), arguments);
  }
}

TEST(SimJobsTest, ClosingAKillOnCloseJobEndsItsChildren) {
  SimWindows windows;
  const std::u16string program = u"C:\\p\\stay.exe";
  // The default behaviour has no end of its own, so only the job or TerminateProcess can finish
  // this child.
  windows.InstallJobProgram(program, [](const std::u16string&) { return SimChildBehaviour{}; });
  for (const bool kill : {true, false}) {
    const Platform::JobHandle job = windows.CreateJob(kill);
    Platform::ProcessHandle process = 0;
    Platform::ThreadHandle thread = 0;
    ASSERT_TRUE(windows.CreateHiddenSuspendedProcess(u"\"" + program + u"\" -x", u"", {}, &process,
                                                     &thread));
    EXPECT_TRUE(windows.AssignProcessToJob(job, process));
    windows.ResumeThread(thread);
    windows.CloseThread(thread);
    EXPECT_EQ(windows.ProcessExitCode(process), host::platform::kStillActiveExitCode);
    windows.CloseJob(job);
    // A zero wait only asks whether the child has ended: it has if the closed job was a killing
    // one, and otherwise it lives on.
    EXPECT_EQ(windows.WaitForProcess(process, 0), kill);
    windows.TerminateProcess(process, 7);
    // Terminating a child that has already ended does not change its exit code: the job's 0 stays,
    // while the survivor takes the 7.
    EXPECT_EQ(windows.ProcessExitCode(process), kill ? 0u : 7u);
    windows.CloseProcess(process);
  }
  EXPECT_EQ(windows.LiveChildren(), 0);
  EXPECT_EQ(windows.OpenProcessHandles(), 0);
}

TEST(SimJobsTest, AScriptedChildEndsInVirtualTimeWhileWaitedFor) {
  SimWindows windows;
  windows.InstallJobProgram(u"C:\\p\\short.exe", [](const std::u16string&) {
    return SimChildBehaviour{3, 1500};
  });
  Platform::ProcessHandle process = 0;
  Platform::ThreadHandle thread = 0;
  ASSERT_TRUE(
      windows.CreateHiddenSuspendedProcess(u"C:\\p\\short.exe", u"", {}, &process, &thread));
  EXPECT_FALSE(windows.WaitForProcess(process, 1000));  // suspended: it does not run
  windows.ResumeThread(thread);
  EXPECT_FALSE(windows.WaitForProcess(process, 1000));
  EXPECT_TRUE(windows.WaitForProcess(process, 1000));
  // The suspended wait used 1000 ms, the next 1000 of the child's 1500, and the last returned
  // after the remaining 500, not its full 1000.
  EXPECT_EQ(windows.ElapsedMs(), 2500u);
  EXPECT_EQ(windows.ProcessExitCode(process), 3u);
  Platform::ProcessHandle missing = 0;
  EXPECT_FALSE(
      windows.CreateHiddenSuspendedProcess(u"C:\\p\\none.exe", u"", {}, &missing, &thread));
  EXPECT_EQ(windows.LastError(), 2u);
}

TEST(SimJobsTest, DecodesBase64AsTheSystemDoes) {
  SimWindows windows;
  // Padding may be left out entirely, as in QQ, but not in part, as in QQ=. Line breaks are
  // skipped, and anything malformed gives an empty result, the same as empty input.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"eyJhIjoxfQ==", "{\"a\":1}"},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"QU\r\nJD", "ABC"},
      {"QQ", "A"},
      {"", ""},
      {"Q", ""},
      {"QQ=", ""},
      {"QQ==QQ==", ""},
      {"Q===", ""},
      {"QU!D", ""},
  };
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(windows.DecodeBase64(text), bytes) << text;
  }
}

}  // namespace

/*
 * Checks which netsh command lines the LAN share firewall runs, in what order, and what it reports
 * afterwards, with a simulated Windows in place of a real one. A scripted netsh is installed under
 * a path, the firewall is called, and the simulator's record of process runs is compared with the
 * expected lines as whole strings, so even the order of the arguments counts. The table-driven
 * tests build a new simulator, log and firewall for each case, because runs pile up in the record;
 * the others share the fixture's.
 */
#include "host/lan_share_firewall.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/platform/sim/sim_windows.h"
#include "tests/host/capturing_log.h"

namespace {

using host::platform::SimProcessOutcome;
using host::platform::SimWindows;

const std::u16string kNetsh = u"C:\\Windows\\system32\\netsh.exe";
// Names the rule exactly as Add does. Both protocols' rules carry that one name, so a single
// delete removes the two together.
const std::u16string kDelete = u"netsh advfirewall firewall delete rule name=\"Orvanta LAN Share\"";
const std::u16string kProgram = u"C:\\Program Files\\Orvanta\\Orvanta.exe";
std::u16string Add(const std::u16string& protocol, const std::u16string& ports,
                   const std::u16string& program = kProgram) {
  return u"netsh advfirewall firewall add rule name=\"Orvanta LAN Share\" dir=in action=allow "
         u"program=\"" +
         program + u"\" profile=private remoteip=localsubnet protocol=" + protocol +
         u" localport=" + ports;
}

// A netsh whose answer to each command line is scripted: the exit code, or a hang.
struct FakeNetsh {
  // Success is the default, and nullopt scripts a hang. The tables fill these by position (delete,
  // TCP, UDP), so {0, 1, 0} fails the TCP add alone; reordering the fields would silently change
  // the cases.
  std::optional<std::uint32_t> delete_exit = 0;
  std::optional<std::uint32_t> tcp_exit = 0;
  std::optional<std::uint32_t> udp_exit = 0;

  SimProcessOutcome operator()(const std::u16string& line) const {
    // A line that is neither a delete nor a TCP add falls through to udp_exit, even one such as
    // "advfirewall show currentprofile".
    const auto& exit = line.find(u"delete") != std::u16string::npos         ? delete_exit
                       : line.find(u"protocol=TCP") != std::u16string::npos ? tcp_exit
                                                                            : udp_exit;
    if (!exit) return {0, std::nullopt};
    return {*exit, 30};
  }
};

struct FirewallTest : ::testing::Test {
  void Install(FakeNetsh netsh) { windows.InstallProgram(kNetsh, netsh); }
  // Returns the command lines of all runs since the test began, oldest first, and checks the path
  // and timeout of each on the way.
  std::vector<std::u16string> Lines() {
    std::vector<std::u16string> lines;
    for (const auto& run : windows.ProcessRuns()) {
      EXPECT_EQ(run.application, kNetsh) << "netsh runs by its full path only";
      EXPECT_EQ(run.timeout_ms, 10000u);
      lines.push_back(run.command_line);
    }
    return lines;
  }

  // Declared before the firewall, which is built from the simulator and the log and so must be
  // destroyed before them.
  SimWindows windows;
  host_test::CapturingLog logs;
  host::LanShareFirewall firewall{windows, logs.log};
};

// No failure cuts the sequence short: a failed delete, or a TCP add that fails or hangs, still
// leads to the next command. One successful add is enough for RulesInstalled, while the log says
// "added" only when both succeed. So {0, 0, 1} gives true together with "FAILED".
TEST_F(FirewallTest, OpenRunsDeleteThenBothAdds) {
  struct Case {
    const char* name;
    FakeNetsh netsh;
    bool installed;
    const char* word;
  } cases[] = {
      {"both succeed", {0, 0, 0}, true, "added"},
      {"delete fails", {1, 0, 0}, true, "added"},
      {"only TCP", {0, 0, 1}, true, "FAILED"},
      {"only UDP", {0, 1, 0}, true, "FAILED"},
      {"both fail", {0, 1, 1}, false, "FAILED"},
      {"TCP hangs", {0, std::nullopt, 0}, true, "FAILED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimWindows sim;
    host_test::CapturingLog log;
    host::LanShareFirewall subject(sim, log.log);
    sim.InstallProgram(kNetsh, c.netsh);
    subject.OpenLanShareFirewall({10808, 10809});
    std::vector<std::u16string> lines;
    for (const auto& run : sim.ProcessRuns()) lines.push_back(run.command_line);
    EXPECT_EQ(lines, (std::vector<std::u16string>{kDelete, Add(u"TCP", u"10808,10809"),
                                                  Add(u"UDP", u"10808,10809")}));
    EXPECT_EQ(subject.RulesInstalled(), c.installed);
    EXPECT_TRUE(log.WaitForLine(std::string("[orvanta/net] LAN share firewall rules ") + c.word +
                                " for ports 10808,10809"));
  }
}

// The rules name the running program by its full path between quotation marks; a path that
// cannot be quoted, or none, gets no rule at all.
TEST_F(FirewallTest, RulesAreForTheRunningProgramOnly) {
  // Pasted between quotation marks, the second path would end the program value after D:\a and
  // turn dir=out into an argument of its own.
  struct Case {
    const char* name;
    std::u16string module_path;  // empty: Windows gives none
    bool added;
  } cases[] = {
      {"the program", u"D:\\Apps\\Orvanta VPN\\Orvanta.exe", true},
      {"a quotation mark", u"D:\\a\" dir=out \"\\Orvanta.exe", false},
      {"no path", u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimWindows sim;
    host_test::CapturingLog log;
    host::LanShareFirewall subject(sim, log.log);
    sim.InstallProgram(kNetsh, FakeNetsh{});
    if (c.module_path.empty()) {
      sim.InjectFault(host::platform::SimFault::kModulePath, 5);
    } else {
      sim.SetModulePath(c.module_path);
    }
    subject.OpenLanShareFirewall({10808});
    std::vector<std::u16string> lines;
    for (const auto& run : sim.ProcessRuns()) lines.push_back(run.command_line);
    if (c.added) {
      EXPECT_EQ(lines, (std::vector<std::u16string>{kDelete, Add(u"TCP", u"10808", c.module_path),
                                                    Add(u"UDP", u"10808", c.module_path)}));
    } else {
      // The delete runs even when no rule can be added, so rules from an earlier opening do not
      // stay behind.
      EXPECT_EQ(lines, std::vector<std::u16string>{kDelete});
    }
    EXPECT_EQ(subject.RulesInstalled(), c.added);
    EXPECT_TRUE(log.WaitForLine(std::string("[orvanta/net] LAN share firewall rules ") +
                                (c.added ? "added" : "FAILED") + " for ports 10808"));
  }
}

TEST_F(FirewallTest, PortListKeepsOrderDuplicatesAndSigns) {
  Install({});
  firewall.OpenLanShareFirewall({443, -1, 443});
  // Index 0 is the delete, so the TCP add is at index 1.
  EXPECT_EQ(Lines()[1], Add(u"TCP", u"443,-1,443"));
}

TEST_F(FirewallTest, EmptyListDoesNothingAtAll) {
  Install({});
  firewall.OpenLanShareFirewall({});
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(firewall.RulesInstalled());
  firewall.CloseLanShareFirewall();
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(logs.Lines().empty());
}

TEST_F(FirewallTest, CloseRunsDeleteOnlyOnceAndOnlyWhenInstalled) {
  Install({});
  firewall.CloseLanShareFirewall();
  EXPECT_TRUE(Lines().empty());
  firewall.OpenLanShareFirewall({10808});
  firewall.CloseLanShareFirewall();
  firewall.CloseLanShareFirewall();
  const auto lines = Lines();
  // Three runs come from opening and one from the first close. An ASSERT, since the next line
  // reads index 3.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], kDelete);
  EXPECT_FALSE(firewall.RulesInstalled());
}

// Whichever close comes first must claim the installed state in one step; if both saw it set,
// there would be five runs instead of four.
TEST_F(FirewallTest, RacingClosesDeleteOnce) {
  Install({});
  firewall.OpenLanShareFirewall({10808});
  std::thread a([&] { firewall.CloseLanShareFirewall(); });
  std::thread b([&] { firewall.CloseLanShareFirewall(); });
  a.join();
  b.join();
  EXPECT_EQ(Lines().size(), 4u);
}

TEST_F(FirewallTest, HangingNetshFailsAfterTenVirtualSeconds) {
  // The "show" line below gets the third answer, a hang, while the delete after it exits with 0,
  // which shows that a timeout does not spoil the next run.
  Install({0, std::nullopt, std::nullopt});
  const auto before = windows.ElapsedMs();
  EXPECT_FALSE(firewall.RunNetsh(u"advfirewall show currentprofile"));
  EXPECT_EQ(windows.ElapsedMs() - before, 10000u);
  EXPECT_TRUE(firewall.RunNetsh(u"advfirewall firewall delete rule name=\"x\""));
}

TEST_F(FirewallTest, RunNetshFailsWhenNetshCannotStart) {
  // No netsh in the system folder; one elsewhere on the search path is never used.
  windows.InstallProgram(u"C:\\Program Files\\Orvanta\\netsh.exe", FakeNetsh{});
  EXPECT_FALSE(firewall.RunNetsh(u"advfirewall show currentprofile"));
  // The simulator records the attempted start too, which is how the path that was tried can be
  // checked.
  ASSERT_EQ(windows.ProcessRuns().size(), 1u);
  EXPECT_EQ(windows.ProcessRuns()[0].application, kNetsh);
}

TEST_F(FirewallTest, LeftoverRulesAreDeletedOncePerProcess) {
  Install({});
  firewall.RemoveLeftoverRules();
  firewall.OpenLanShareFirewall({10808});
  firewall.RemoveLeftoverRules();  // a second registration must not close the open rules
  const auto lines = Lines();
  // One delete from the first removal and three runs from opening; a second removal that acted
  // would add a fifth and take the open rules away.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], kDelete);
  EXPECT_TRUE(firewall.RulesInstalled());
}

}  // namespace

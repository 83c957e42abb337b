#include "host/awg/tunnel_service_mode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/platform/sim/sim_windows.h"
#include "tests/host/tunnel_standin.h"
#include "tests/support/file_contents.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#endif

namespace {

using host::platform::SimWindows;
using host_test::kSimAwgLog;
using host_test::kSimConfigPath;

// The same stamp is expected on each line, so the tests rely on the simulated clock not moving
// during a run.
const std::string kStamp = "2024/03/05 09:07:02.045 [orvanta/awg] ";

// The switch must match a whole argument exactly, and whatever follows it is taken unread, be it
// empty or the switch itself. Judging the path is a separate step, tested below.
TEST(TunnelServiceArgument, Recognition) {
  struct Case {
    const char* name;
    std::vector<std::u16string> arguments;
    std::optional<std::u16string> expected;
  } cases[] = {
      {"switch and path", {u"--tunnel-service", u"C:\\a"}, u"C:\\a"},
      {"other arguments before", {u"--x", u"y", u"--tunnel-service", u"C:\\a"}, u"C:\\a"},
      {"switch last", {u"C:\\a", u"--tunnel-service"}, std::nullopt},
      {"switch alone", {u"--tunnel-service"}, std::nullopt},
      {"no arguments", {}, std::nullopt},
      {"case matters", {u"--Tunnel-Service", u"C:\\a"}, std::nullopt},
      {"exact, no suffix", {u"--tunnel-service=C:\\a"}, std::nullopt},
      {"first occurrence",
       {u"--tunnel-service", u"C:\\a", u"--tunnel-service", u"C:\\b"},
       u"C:\\a"},
      {"the first that has one behind it",
       {u"--tunnel-service", u"--tunnel-service", u"C:\\b"},
       u"--tunnel-service"},
      {"empty path taken as it is", {u"--tunnel-service", u""}, u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::FindTunnelServiceArgument(c.arguments), c.expected) << c.name;
}

// Judges the text of a path and no file: a drive letter, a colon and a backslash, any folders,
// then protected\tunnel.conf in any case. Only a component that is exactly ".." is refused, so a
// folder named "u.." passes. A match says nothing about who owns the folder; that takes the later
// checks.
TEST(TunnelServiceArgument, OwnConfigPathForm) {
  struct Case {
    std::u16string path;
    bool own;
  } cases[] = {
      {u"C:\\Program Files\\Orvanta\\protected\\tunnel.conf", true},
      {u"d:\\x\\PROTECTED\\TUNNEL.CONF", true},
      {u"C:\\protected\\tunnel.conf", true},
      // The user's own folder, or the program data a user may create in, is never the form.
      {u"C:\\Users\\u\\AppData\\Local\\Orvanta\\tunnel.conf", false},
      {u"C:\\ProgramData\\Orvanta\\tunnel.conf", false},
      {u"C:\\Program Files\\Orvanta\\protected\\other.conf", false},
      {u"C:\\Users\\u\\..\\protected\\tunnel.conf", false},
      {u"C:\\..\\protected\\tunnel.conf", false},
      {u"C:\\Users\\u..\\protected\\tunnel.conf", true},
      {u"protected\\tunnel.conf", false},
      {u"\\protected\\tunnel.conf", false},
      {u"\\\\server\\share\\protected\\tunnel.conf", false},
      {u"\\\\?\\C:\\protected\\tunnel.conf", false},
      {u"C:protected\\tunnel.conf", false},
      {u"C:/Users/protected/tunnel.conf", false},
      {u"C:\\Users\\protected/tunnel.conf", false},
      // Windows reads "/" as a separator too: this is the user's own folder, its ".." hidden
      // from a check that splits at backslashes only.
      {u"C:\\Program Files/../Users/sim/AppData/Local\\protected\\tunnel.conf", false},
      {u"C:\\Program Files\\x/..\\protected\\tunnel.conf", false},
      {u"C:\\x\\protected\\tunnel.conf:stream", false},
      {u"C:\\x\\protected\\tunnel.conf\\..\\protected\\tunnel.conf", false},
      {u"C:\\x\\Myprotected\\tunnel.conf", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    // The path is narrowed character by character for the failure message only, which is enough
    // for the plain ASCII paths in the table.
    EXPECT_EQ(host::IsOwnTunnelConfigPath(c.path), c.own)
        << std::string(c.path.begin(), c.path.end());
  }
}

class TunnelServiceMode : public ::testing::Test {
 protected:
  // Splits the service's log into lines without their stamp. A line that lacks its ending or its
  // stamp is kept with a marker in front, so that it fails the comparison instead of passing
  // unnoticed; a missing log gives an empty list.
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    const auto entry = windows.Entry(kSimAwgLog);
    if (!entry) return lines;
    std::size_t start = 0;
    while (start < entry->content.size()) {
      const auto end = entry->content.find("\r\n", start);
      // Stops at a rest without CR LF, because there is no end from which the next search could
      // start.
      if (end == std::string::npos) {
        lines.push_back("UNTERMINATED " + entry->content.substr(start));
        break;
      }
      std::string line = entry->content.substr(start, end - start);
      if (line.rfind(kStamp, 0) == 0) {
        line.erase(0, kStamp.size());
      } else {
        line = "UNSTAMPED " + line;
      }
      lines.push_back(line);
      // Steps over the two characters of the line ending.
      start = end + 2;
    }
    return lines;
  }
  // Calls the mode directly, without the service manager, which is enough for runs that end by
  // themselves.
  int Run() { return host::RunTunnelServiceMode(windows, kSimConfigPath); }

  SimWindows windows;
  // Declared after the simulated Windows, because it is constructed from it.
  host_test::TunnelStandIn standin{TUNNEL_STANDIN_PATH, windows};
};

TEST_F(TunnelServiceMode, HandsTheTextToTheLibraryAndLogs) {
  // The library call blocks until the service is told to stop; run it the way the service
  // manager does.
  const std::string config = "[Interface]\nPrivateKey = K\n";
  host_test::AddConfigFile(windows, config);
  auto* manager = windows.ServiceManagerOpen(0xF003F);
  host::platform::Platform::ServiceDefinition d;
  d.name = u"OrvantaTunnel";
  d.desired_access = 0xF01FF;
  // Both paths are quoted, so blanks in them do not split them, and the config path directly
  // follows the switch, as the argument search requires.
  d.command_line =
      u"\"" + host_test::kSimProgram + u"\" --tunnel-service \"" + kSimConfigPath + u"\"";
  auto* service = windows.ServiceCreate(manager, d);
  ASSERT_TRUE(windows.ServiceStart(service));
  // Ends the library call, which would otherwise go on blocking the service program.
  ASSERT_TRUE(windows.ServiceControlStop(service));
  // The exit code, the log and the files are final only when the service program has ended.
  ASSERT_TRUE(windows.WaitForServicePrograms(std::chrono::seconds(10)));
  EXPECT_EQ(windows.ServiceQueryStatus(service)->exit_code, 0u);
  windows.ServiceClose(service);
  windows.ServiceClose(manager);

  // The text must arrive byte for byte, line breaks included.
  EXPECT_EQ(standin.Text("config"), config);
  EXPECT_FALSE(windows.Exists(kSimConfigPath));
  // The 27 bytes are 12 for "[Interface]" with its line break and 15 for "PrivateKey = K" with its
  // own. The log tells the size and never the text.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "tunnel service starting",
                            "config read, 27 bytes",
                            "calling WireGuardTunnelService (blocks for the tunnel's lifetime)",
                            "WireGuardTunnelService returned OK (tunnel ended)",
                        }));
  // The same four messages also go to the debug output, there without the stamp.
  const auto debug = windows.DebugOutputs();
  ASSERT_EQ(debug.size(), 4u);
  EXPECT_EQ(debug[0], "tunnel service starting");
  for (const auto& line : LogLines()) {
    EXPECT_EQ(line.find("PrivateKey"), std::string::npos);
  }
}

// Each row stops the mode at a different step, and the log lines before the fatal one show how far
// it got. The exit code is 1 in every row.
TEST_F(TunnelServiceMode, Failures) {
  struct Case {
    const char* name;
    // No value means that no file is created, which is different from an empty file.
    std::optional<std::string> content;
    std::function<void(SimWindows&, host_test::TunnelStandIn&)> script;
    std::vector<std::string> tail;  // the log after "tunnel service starting"
    // False once the file has been read: it is deleted even if its text is then rejected or the
    // library fails. A file that is empty or too big is never consumed and must keep its content.
    bool file_stays;
  } cases[] = {
      {"missing file", std::nullopt, nullptr, {"FATAL: could not read the tunnel config"}, false},
      {"empty file", "", nullptr, {"FATAL: could not read the tunnel config"}, true},
      {"over 1 MiB",
       "[Interface]" + std::string(host::kMaxTunnelConfigBytes - 10, 'x'),
       nullptr,
       {"FATAL: could not read the tunnel config"},
       true},
      {"byte-order mark",
       "\xEF\xBB\xBF[Interface]\n",
       nullptr,
       {"FATAL: config does not start with [Interface]"},
       false},
      {"leading blank",
       " [Interface]\n",
       nullptr,
       {"FATAL: config does not start with [Interface]"},
       false},
      {"lower case",
       "[interface]\n",
       nullptr,
       {"FATAL: config does not start with [Interface]"},
       false},
      {"too short",
       "[Interface",
       nullptr,
       {"FATAL: config does not start with [Interface]"},
       false},
      {"no executable folder",
       "[Interface]",
       // The protected folder's check reads the program's path first.
       [](SimWindows& w, host_test::TunnelStandIn&) {
         // The fault must not strike before the config has been read, as the expected line with 11
         // bytes shows; an earlier one would hit the check of the protected folder instead.
         w.InjectFaultAfter(host::platform::SimFault::kModulePath, 8, 1);
       },
       {"config read, 11 bytes", "FATAL: could not resolve the executable directory"},
       false},
      {"no library",
       "[Interface]\n",
       [](SimWindows& w, host_test::TunnelStandIn&) { w.RemoveEntry(host_test::kSimTunnelDll); },
       {"config read, 12 bytes", "FATAL: could not load tunnel.dll, error 126"},
       false},
      {"library refuses",
       "[Interface]\n",
       [](SimWindows&, host_test::TunnelStandIn& s) { s.Script("refuse_at_once", "1"); },
       {"config read, 12 bytes",
        "calling WireGuardTunnelService (blocks for the tunnel's lifetime)",
        "FATAL: WireGuardTunnelService REFUSED the config"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts back whatever an earlier row may have changed, since all rows share one simulated
    // system.
    windows.SetModulePath(SimWindows::kDefaultModulePath);
    // The row without a library removes it; the next row needs it again to get as far as the
    // library's refusal.
    if (!windows.Exists(host_test::kSimTunnelDll)) windows.AddFile(host_test::kSimTunnelDll, "");
    windows.AddFolders(host_test::kSimProtectedFolder);
    standin.Script("reset", "");
    windows.RemoveEntry(kSimAwgLog);
    windows.RemoveEntry(kSimConfigPath);
    if (c.content) host_test::AddConfigFile(windows, *c.content);
    // Runs after the file is in place, so a script can disturb the surroundings without being
    // undone by the preparation.
    if (c.script) c.script(windows, standin);
    EXPECT_EQ(Run(), 1);
    std::vector<std::string> expected{"tunnel service starting"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(LogLines(), expected);
    EXPECT_EQ(windows.Exists(kSimConfigPath), c.file_stays);
    if (c.file_stays) {
      EXPECT_EQ(windows.Entry(kSimConfigPath)->content, *c.content);
    }
  }
}

// The other side of the limit: 11 + (limit - 11) bytes is exactly the limit and is still accepted.
TEST_F(TunnelServiceMode, ExactlyOneMebibyteIsRead) {
  std::string content = "[Interface]" + std::string(host::kMaxTunnelConfigBytes - 11, 'x');
  host_test::AddConfigFile(windows, content);
  std::string text;
  ASSERT_EQ(host::ConsumeTunnelConfig(windows, kSimConfigPath, &text), host::ConsumedConfig::kRead);
  EXPECT_EQ(text, content);
  EXPECT_FALSE(windows.Exists(kSimConfigPath));
}

// A path given on the command line must not make the service read, wipe or delete a foreign file,
// nor write a log beside it.
TEST_F(TunnelServiceMode, PathsNotOfTheProgramsFormAreNotTouched) {
  const std::u16string elsewhere = u"C:\\Windows\\System32\\config\\SAM";
  windows.AddFile(elsewhere, "secret");
  EXPECT_EQ(host::RunTunnelServiceMode(windows, elsewhere), 1);
  const auto untouched = windows.Entry(elsewhere);
  // Must stop the test here, because the next line looks into the entry.
  ASSERT_TRUE(untouched) << "the file was consumed";
  EXPECT_EQ(untouched->content, "secret");
  EXPECT_FALSE(windows.Exists(u"C:\\Windows\\System32\\config\\awg.log"));

  // The program's own form, but in the user's folder: the user may have put anything there.
  const std::u16string users = u"C:\\Users\\sim\\AppData\\Local\\protected\\tunnel.conf";
  // The file has the descriptor of a proper config, so its location alone has to cause the
  // refusal.
  windows.AddFile(users, "[Interface]\n", std::string(host::kProtectedConfigSddl));
  EXPECT_EQ(host::RunTunnelServiceMode(windows, users), 1);
  EXPECT_EQ(windows.Entry(users)->content, "[Interface]\n");
  EXPECT_FALSE(windows.Exists(u"C:\\Users\\sim\\AppData\\Local\\protected\\awg.log"));

  // A configuration folder that is a reparse point is refused at the open.
  windows.AddReparsePoint(host_test::kSimProtectedFolder, u"C:\\Windows\\System32\\config");
  EXPECT_EQ(host::RunTunnelServiceMode(windows, kSimConfigPath), 1);
  // The config path now leads into the folder of the first file, which must still be unchanged.
  EXPECT_EQ(windows.Entry(elsewhere)->content, "secret");
  // Covers all three attempts: the library was never called.
  EXPECT_EQ(standin.Count("calls"), 0);
}

// Only a file the window process wrote is run: one another user made, may write, or that is
// another name of some other file is neither run, nor wiped, nor deleted.
TEST_F(TunnelServiceMode, AConfigOnlyTheAdministratorsCouldWriteIsRun) {
  const std::string protected_sddl(host::kProtectedConfigSddl);
  const std::string user = std::string("O:") + SimWindows::kUserSid;
  const std::u16string system_file = u"C:\\Windows\\System32\\config\\SYSTEM";
  struct Case {
    const char* name;
    std::function<void(SimWindows&)> plant;
  } cases[] = {
      {"owned by a user",
       [&](SimWindows& w) {
         w.AddFile(kSimConfigPath, "[Interface]\n", user + "O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)");
       }},
      {"granting users",
       [&](SimWindows& w) {
         // Adds an entry that lets the built-in Users group write to an otherwise proper
         // descriptor, so the refusal can only come from that entry.
         w.AddFile(kSimConfigPath, "[Interface]\n", protected_sddl + "(A;;FW;;;BU)");
       }},
      {"the default descriptor", [](SimWindows& w) { w.AddFile(kSimConfigPath, "[Interface]\n"); }},
      {"a hard link to a system file",
       [&](SimWindows& w) {
         // The system file carries the proper descriptor itself, so neither owner nor permissions
         // give the link away; what does is that the file has a second name.
         w.AddFile(system_file, "[Interface]\nsystem hive", protected_sddl);
         w.AddHardLink(kSimConfigPath, system_file);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    windows.RemoveEntry(kSimAwgLog);
    windows.RemoveEntry(kSimConfigPath);
    windows.RemoveEntry(system_file);
    c.plant(windows);
    // Taken before the run, because the content differs by row: for the hard link it is the text
    // of the system file.
    const std::string before = windows.Entry(kSimConfigPath)->content;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  "tunnel service starting",
                  "FATAL: the tunnel config is not a file only the Administrators can write"}));
    ASSERT_TRUE(windows.Exists(kSimConfigPath));
    EXPECT_EQ(windows.Entry(kSimConfigPath)->content, before);
    // Only the hard-link row creates this file; in the others there is nothing to compare.
    if (windows.Exists(system_file)) {
      EXPECT_EQ(windows.Entry(system_file)->content, "[Interface]\nsystem hive");
    }
  }
  EXPECT_EQ(standin.Count("calls"), 0);
}

// The config has to be opened exclusively. If someone else holds it, the attempt fails and the
// file is left for its holder.
TEST_F(TunnelServiceMode, AFileHeldByAnotherOpenerIsNotConsumed) {
  host_test::AddConfigFile(windows, "[Interface]\n");
  auto* held = windows.ExclusiveFileOpen(kSimConfigPath);
  ASSERT_TRUE(held);
  std::string text;
  EXPECT_EQ(host::ConsumeTunnelConfig(windows, kSimConfigPath, &text),
            host::ConsumedConfig::kNotRead);
  // Read before the handle is closed, so that no later call can replace the error of the failed
  // open.
  EXPECT_EQ(windows.LastError(), 32u);
  windows.ExclusiveFileClose(held);
  EXPECT_TRUE(windows.Exists(kSimConfigPath));
}

#ifndef _WIN32
// The consumption against real files of the host system.
class ConsumeRealFile : public ::testing::Test {
 protected:
  // mkdtemp creates the folder and writes its final name into the pattern, which therefore has to
  // be writable. After the mapping, the simulated config path and HostPath() name the same file.
  ConsumeRealFile() {
    // In the system's temporary folder (it follows TMPDIR).
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orvanta-consume.XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    windows.MapHostFolder(host_test::kSimProtectedFolder, folder_);
  }
  // rmdir removes only an empty folder, so a test that creates another file in it has to delete
  // that file itself.
  ~ConsumeRealFile() override {
    unlink((folder_ + "/tunnel.conf").c_str());
    rmdir(folder_.c_str());
  }
  std::string HostPath() const { return folder_ + "/tunnel.conf"; }
  // As the window process writes it: only its owner may touch it.
  void Write(const std::string& content) {
    std::ofstream(HostPath(), std::ios::binary) << content;
    // Sets the mode explicitly, as the default one may let others read the file; a file with wider
    // write access is refused, as a test below shows.
    chmod(HostPath().c_str(), 0600);
  }

  SimWindows windows;
  std::string folder_;
};

// Shows that the content is overwritten before the name is removed. On a POSIX system a deleted
// file lives on for those who have it open, so deleting alone would leave the key readable.
TEST_F(ConsumeRealFile, HeldDescriptorReadsOnlyZeros) {
  const std::string content = "[Interface]\nPrivateKey = SECRET\n";
  Write(content);
  const int fd = open(HostPath().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string text;
  ASSERT_EQ(host::ConsumeTunnelConfig(windows, kSimConfigPath, &text), host::ConsumedConfig::kRead);
  EXPECT_EQ(text, content);
  EXPECT_NE(access(HostPath().c_str(), F_OK), 0) << "deleted";
  std::string seen(content.size(), 'x');
  // Reading the full length back shows that the file was overwritten in place and not merely cut
  // short.
  ASSERT_EQ(pread(fd, seen.data(), seen.size(), 0), static_cast<ssize_t>(seen.size()));
  close(fd);
  EXPECT_EQ(seen, std::string(content.size(), '\0'));
}

// Both sizes outside the accepted range are turned down before anything is changed: the file keeps
// its content and the caller's text is not assigned.
TEST_F(ConsumeRealFile, EmptyOrTooBigStaysInPlace) {
  for (const std::string& content :
       {std::string(), std::string(host::kMaxTunnelConfigBytes + 1, 'x')}) {
    Write(content);
    std::string text = "untouched";
    EXPECT_EQ(host::ConsumeTunnelConfig(windows, kSimConfigPath, &text),
              host::ConsumedConfig::kNotRead);
    EXPECT_EQ(text, "untouched");
    struct stat info {};
    ASSERT_EQ(stat(HostPath().c_str(), &info), 0) << "still there";
    EXPECT_EQ(static_cast<std::size_t>(info.st_size), content.size());
    EXPECT_EQ(test_support::fileContents(HostPath()), content);
  }
}

// The link itself is refused at the open and not followed, so its target is neither read nor
// wiped.
TEST_F(ConsumeRealFile, SymbolicLinkIsRefused) {
  const std::string target = folder_ + "/target";
  std::ofstream(target) << "[Interface]\n";
  ASSERT_EQ(symlink(target.c_str(), HostPath().c_str()), 0);
  std::string text;
  EXPECT_EQ(host::ConsumeTunnelConfig(windows, kSimConfigPath, &text),
            host::ConsumedConfig::kNotRead);
  EXPECT_EQ(windows.LastError(), host::platform::kReparsePointRefusedError);
  EXPECT_EQ(test_support::fileContents(target), "[Interface]\n");
  // The fixture's cleanup knows only the config name; with this file left behind, its rmdir would
  // fail.
  unlink(target.c_str());
}

// A hard link planted as the configuration: wiping it would write zeros into the other file.
TEST_F(ConsumeRealFile, AHardLinkIsNeitherReadNorWiped) {
  const std::string target = folder_ + "/target";
  std::ofstream(target) << "[Interface]\nsystem file";
  // Gives the file the mode of a proper config, so that only its second name can be the reason for
  // the refusal.
  chmod(target.c_str(), 0600);
  ASSERT_EQ(link(target.c_str(), HostPath().c_str()), 0);
  std::string text;
  EXPECT_EQ(host::ConsumeTunnelConfig(windows, kSimConfigPath, &text),
            host::ConsumedConfig::kNotOurs);
  EXPECT_EQ(test_support::fileContents(target), "[Interface]\nsystem file");
  // The planted name stays as well: what is judged foreign is not deleted either.
  EXPECT_EQ(access(HostPath().c_str(), F_OK), 0) << "left in place";
  unlink(target.c_str());
}

TEST_F(ConsumeRealFile, AFileOthersMayWriteIsNotRead) {
  Write("[Interface]\n");
  // Everything else about the file is in order; write access for others is enough to refuse it,
  // since they could have put the text there.
  chmod(HostPath().c_str(), 0666);
  std::string text;
  EXPECT_EQ(host::ConsumeTunnelConfig(windows, kSimConfigPath, &text),
            host::ConsumedConfig::kNotOurs);
  EXPECT_EQ(test_support::fileContents(HostPath()), "[Interface]\n");
}

// The service runs as LocalSystem. Should a link get into its folder all the same (the folder is
// the Administrators', but judged again on every handle), a file of anyone's choosing is never
// deleted, created or appended to.
class ServiceInTheUsersFolder : public ::testing::Test {
 protected:
  // Creates two folders side by side: one that plays the protected folder and is mapped, and one
  // that holds the files which links will point to and which must survive.
  ServiceInTheUsersFolder() {
    char pattern[] = "/tmp/orvanta-usersfolder.XXXXXX";
    root_ = mkdtemp(pattern);
    std::filesystem::create_directory(Folder());
    std::filesystem::create_directory(Victim());
    windows.MapHostFolder(host_test::kSimProtectedFolder, Folder());
  }
  // remove_all deletes a symbolic link itself and not what it leads to, so this also works after a
  // test has replaced the folder by a link.
  ~ServiceInTheUsersFolder() override { std::filesystem::remove_all(root_); }
  std::string Folder() const { return root_ + "/Orvanta"; }
  std::string Victim() const { return root_ + "/system"; }

  SimWindows windows;
  std::string root_;
};

TEST_F(ServiceInTheUsersFolder, TheConfigIsDeletedThroughItsHandleNotByAPathSwappedMeanwhile) {
  std::ofstream(Folder() + "/tunnel.conf") << "[Interface]\n";
  chmod((Folder() + "/tunnel.conf").c_str(), 0600);
  std::ofstream(Victim() + "/tunnel.conf") << "system file";
  // Once the file has been read, the folder becomes a link to another one.
  windows.SetExclusiveFileClosedHook([&] {
    // The file moves along with its folder to "away", while the old path now leads to the other
    // folder, where a file of the same name waits. Deleting by path would hit that one.
    std::filesystem::rename(Folder(), root_ + "/away");
    std::filesystem::create_directory_symlink(Victim(), Folder());
  });
  std::string text;
  ASSERT_EQ(host::ConsumeTunnelConfig(windows, kSimConfigPath, &text), host::ConsumedConfig::kRead);
  EXPECT_EQ(text, "[Interface]\n");
  EXPECT_EQ(test_support::fileContents(Victim() + "/tunnel.conf"), "system file");
  // The file that was read is gone from its new place too, so the deletion followed the open
  // handle.
  EXPECT_FALSE(std::filesystem::exists(root_ + "/away/tunnel.conf"));
}

// No config is present in any case, so each run fails with 1. What matters is where its log lines
// went: not into the file or folder behind the link.
TEST_F(ServiceInTheUsersFolder, TheLogFollowsNoLink) {
  const std::string log = Folder() + "/awg.log";
  const std::string victim = Victim() + "/file";
  struct Case {
    const char* name;
    std::function<void()> plant;
  } cases[] = {
      {"the log a symbolic link", [&] { std::filesystem::create_symlink(victim, log); }},
      {"the log a hard link", [&] { std::filesystem::create_hard_link(victim, log); }},
      {"the folder a link",
       [&] {
         std::filesystem::remove_all(Folder());
         std::filesystem::create_directory_symlink(Victim(), Folder());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rebuilds both folders, because the previous row left a link in the place of the log or of
    // the folder.
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directory(Folder());
    std::filesystem::remove_all(Victim());
    std::filesystem::create_directory(Victim());
    std::ofstream(victim) << "system file";
    // Comes after the target file has been written, since a hard link can be made only to an
    // existing file.
    c.plant();
    EXPECT_EQ(host::RunTunnelServiceMode(windows, kSimConfigPath), 1);
    EXPECT_EQ(test_support::fileContents(victim), "system file");
    // Matters when the folder is the link: the log would then be created as a new file in the
    // other folder, leaving the existing file unchanged.
    EXPECT_FALSE(std::filesystem::exists(Victim() + "/awg.log"));
  }

  // A plain log is appended to.
  std::filesystem::remove_all(Folder());
  // The last row left a link here, so a real folder is made again before the run.
  std::filesystem::create_directory(Folder());
  EXPECT_EQ(host::RunTunnelServiceMode(windows, kSimConfigPath), 1);
  // Both lines are there in order, so the second was added behind the first and did not replace
  // it.
  EXPECT_EQ(test_support::fileContents(log), kStamp + "tunnel service starting\r\n" + kStamp +
                                                 "FATAL: could not read the tunnel config\r\n");
}
#endif

}  // namespace

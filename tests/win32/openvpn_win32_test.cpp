// The OpenVPN engine on the real win32 layer, with the stand-in openvpn.exe and ck-client.exe
// copied next to this test program: real job objects, hidden suspended processes, loopback
// sockets and protected files.
#include <gtest/gtest.h>
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on
// The simulation's headers use the word as a name.
#undef interface

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "host/executable_path.h"
#include "host/openvpn/launch_hidden_in_job.h"
#include "host/platform/win32/win32_platform.h"
#include "host/product_names.h"
#include "host/production_engines.h"
#include "host/text.h"
#include "tests/host/capturing_log.h"
#include "tests/host/openvpn/openvpn_test_support.h"
#include "tests/win32/wine_admin_platform.h"

namespace {

using host::platform::Platform;
using host_test::Json;
using host_test::OpenVpnEnvelope;
using host_test::StateLog;
using namespace std::chrono_literals;

// The temporary folder, with its trailing backslash.
std::u16string TempFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  // GetTempPathW returns the length without the closing null, so building from it leaves out the
  // unused rest of the buffer.
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

// A folder counts as well as a file, since having any attributes is enough.
bool Exists(const std::u16string& path) {
  return GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str())) !=
         INVALID_FILE_ATTRIBUTES;
}

// A file that cannot be opened reads as empty text, so callers see a failed comparison and not an
// error. Binary mode keeps line ends as written.
std::string ReadFile(const std::u16string& path) {
  std::ifstream file(reinterpret_cast<const wchar_t*>(path.c_str()), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Waits for a file another process writes; false when it never comes.
bool WaitForFile(const std::u16string& path) {
  // 1000 tries with 10 ms between them give the other process at least ten seconds.
  for (int i = 0; i < 1000; ++i) {
    if (Exists(path)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The real layer, but with the program's folder somewhere else.
class MovedProgramPlatform : public host_test::WineAdminPlatform<> {
 public:
  explicit MovedProgramPlatform(std::u16string module) : module_(std::move(module)) {}
  std::u16string ModulePath() override { return module_; }

 private:
  std::u16string module_;
};

class OpenVpnWin32Test : public ::testing::Test {
 protected:
  // What an earlier run left behind would satisfy the checks for files that must appear, or fail
  // those for files that must be gone. Deleting a file that is not there simply fails, and that is
  // ignored.
  OpenVpnWin32Test() {
    // ExecutableDirectory returns no trailing backslash and none is added here, so the folder name
    // constant has to bring its own.
    data_folder = host::ExecutableDirectory(windows) + host::kProtectedFolderName;
    for (const auto* name : {u"\\tunnel.conf", u"\\tunnel.conf.management",
                             u"\\tunnel.conf.cloak.json", u"\\ck-client.args"}) {
      DeleteFileW(reinterpret_cast<const wchar_t*>((data_folder + name).c_str()));
    }
  }
  void ExpectNoFileLeft() {
    EXPECT_FALSE(Exists(data_folder + u"\\tunnel.conf"));
    EXPECT_FALSE(Exists(data_folder + u"\\tunnel.conf.management"));
    EXPECT_FALSE(Exists(data_folder + u"\\tunnel.conf.cloak.json"));
  }

  host_test::WineAdminPlatform<> windows;
  std::u16string data_folder;
};

TEST_F(OpenVpnWin32Test, ClosingAKillOnCloseJobEndsItsChildren) {
  const std::u16string folder = host::ExecutableDirectory(windows);
  // The program's path is quoted because its folder may contain spaces, which would otherwise
  // split the command line.
  const std::u16string line =
      u"\"" + folder + u"\\ck-client.exe\" -c \"" + TempFolder() + u"orvanta-job.json\"";
  // The second round is the control: it shows that the child ends because of the kill setting and
  // not merely because a job handle was closed.
  for (const bool kill : {true, false}) {
    SCOPED_TRACE(kill);
    const Platform::JobHandle job = windows.CreateJob(kill);
    ASSERT_NE(job, 0u);
    host::OwnedProcess owned = host::LaunchHiddenInJob(windows, line, folder, {}, job);
    ASSERT_TRUE(owned);
    const Platform::ProcessHandle process = owned.get();
    // The child must still be running before the job is closed, or its end afterwards would prove
    // nothing.
    EXPECT_FALSE(windows.WaitForProcess(process, 200));
    EXPECT_EQ(windows.ProcessExitCode(process), host::platform::kStillActiveExitCode);
    windows.CloseJob(job);
    // The expected result of the wait is the setting itself: with kill the process must end within
    // 5000 ms, without it the process must still be running after 500 ms.
    EXPECT_EQ(windows.WaitForProcess(process, kill ? 5000 : 500), kill);
    // Nothing else ends the survivor, so the test does. Reading back exit code 7 shows that this
    // call ended it.
    if (!kill) {
      EXPECT_TRUE(windows.TerminateProcess(process, 7));
      EXPECT_TRUE(windows.WaitForProcess(process, 5000));
      EXPECT_EQ(windows.ProcessExitCode(process), 7u);
    }
  }
}

TEST_F(OpenVpnWin32Test, FollowsTheStandInAndStopsIt) {
  host_test::CapturingLog logs;
  host::ProductionEngines engines(windows, logs.log);
  StateLog states;
  std::string error;
  ASSERT_TRUE(engines.openvpn().Connect(
      OpenVpnEnvelope("client\npull-filter ignore \"standin bytecount 1000,2000\"\n"),
      states.Callback(), &error))
      << error;
  ASSERT_TRUE(states.WaitForCount(2, 30s));
  EXPECT_EQ(states.Get(), (std::vector<int32_t>{3, 31}));
  std::int64_t received = 0, sent = 0;
  engines.openvpn().Counters(&received, &sent);
  EXPECT_EQ(received, 1000);
  EXPECT_EQ(sent, 2000);
  // Seeing the file while the tunnel is up gives the check after Stop its meaning: it was there
  // and has been removed.
  EXPECT_TRUE(Exists(data_folder + u"\\tunnel.conf.management"));
  engines.openvpn().Stop();
  ExpectNoFileLeft();
  EXPECT_TRUE(engines.openvpn().WaitForManagementThreads(30s));
  // The states are read again only after the management threads were waited for, so a 32 reported
  // late, during or after Stop, is caught too.
  for (const auto code : states.Get()) {
    EXPECT_NE(code, 32);
  }
}

// openvpn.exe is told the real Windows folder and sees only the variables the engine made from
// the system's folders: nothing of this program's own environment reaches it.
TEST_F(OpenVpnWin32Test, OpenVpnSeesOnlyTheSystemFoldersAndNoInheritedVariable) {
  wchar_t windows_folder[MAX_PATH + 1] = {};
  wchar_t system_folder[MAX_PATH + 1] = {};
  ASSERT_GT(GetSystemWindowsDirectoryW(windows_folder, MAX_PATH + 1), 0u);
  ASSERT_GT(GetSystemDirectoryW(system_folder, MAX_PATH + 1), 0u);
  const std::string windows_text =
      host::Utf16ToUtf8(reinterpret_cast<const char16_t*>(windows_folder));
  const std::string system_text =
      host::Utf16ToUtf8(reinterpret_cast<const char16_t*>(system_folder));
  // Set in this process before Connect, so a child started with a plain inherited environment
  // would show it. It is cleared again below to keep it from later tests.
  ASSERT_TRUE(SetEnvironmentVariableW(L"ORVANTA_INHERITED", L"leaked"));
  const std::u16string written = data_folder + u"\\tunnel.conf.environment";
  DeleteFileW(reinterpret_cast<const wchar_t*>(written.c_str()));

  host_test::CapturingLog logs;
  host::ProductionEngines engines(windows, logs.log);
  StateLog states;
  std::string error;
  ASSERT_TRUE(engines.openvpn().Connect(
      OpenVpnEnvelope("client\npull-filter ignore \"standin write-environment\"\n"),
      states.Callback(), &error))
      << error;
  ASSERT_TRUE(states.WaitForCount(2, 30s));
  engines.openvpn().Stop();
  EXPECT_TRUE(engines.openvpn().WaitForManagementThreads(30s));
  SetEnvironmentVariableW(L"ORVANTA_INHERITED", nullptr);

  std::vector<std::string> lines;
  std::istringstream text(ReadFile(written));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  DeleteFileW(reinterpret_cast<const wchar_t*>(written.c_str()));
  // The two fixed indexes below need this many lines. The option and its value come first, and the
  // variables are looked up in any order.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "--win-sys");
  EXPECT_EQ(lines[1], windows_text);
  // Matches whole lines, so PATH must be exactly the system folder: one more entry after it would
  // fail.
  const auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("SystemRoot=" + windows_text));
  EXPECT_TRUE(has("windir=" + windows_text));
  EXPECT_TRUE(has("PATH=" + system_text));
  EXPECT_TRUE(has("TEMP=" + windows_text + "\\Temp"));
  EXPECT_TRUE(has("TMP=" + windows_text + "\\Temp"));
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("ORVANTA_INHERITED"), std::string::npos) << line;
  }
}

TEST_F(OpenVpnWin32Test, CkClientRunsWithItsMovedJsonFile) {
  host_test::CapturingLog logs;
  host::ProductionEngines engines(windows, logs.log);
  StateLog states;
  std::string error;
  // Two addresses are in play: 8443 is the cloak's remote port, while 1195 comes from the
  // configuration's remote line and becomes the local port ck-client is given with -l.
  const Json cloak = host_test::CloakData({{"RemoteHost", "127.0.0.1"}, {"RemotePort", 8443}});
  ASSERT_TRUE(engines.openvpn().Connect(OpenVpnEnvelope("client\nremote 127.0.0.1 1195\n", cloak),
                                        states.Callback(), &error))
      << error;
  ASSERT_TRUE(states.WaitForCount(2, 30s));
  const std::u16string json = data_folder + u"\\tunnel.conf.cloak.json";
  // Another process writes this file, and reaching two states does not say that it has done so
  // yet.
  ASSERT_TRUE(WaitForFile(data_folder + u"\\ck-client.args"));
  EXPECT_EQ(ReadFile(data_folder + u"\\ck-client.args"),
            "-c\n" + host::Utf16ToUtf8(std::u16string_view(json)) +
                "\n-i\n127.0.0.1\n-l\n1195\n-s\n127.0.0.1\n-p\n8443\n-proxy\nopenvpn\n");
  // The whole text is compared, so order and types count: the local keys follow the cloak's own,
  // and LocalPort is a string while RemotePort stays a number. It has to be read before Stop,
  // which removes the file.
  EXPECT_EQ(
      ReadFile(json),
      R"({"RemoteHost":"127.0.0.1","RemotePort":8443,"LocalHost":"127.0.0.1","LocalPort":"1195"})");
  engines.openvpn().Stop();
  ExpectNoFileLeft();
  DeleteFileW(reinterpret_cast<const wchar_t*>((data_folder + u"\\ck-client.args").c_str()));
  EXPECT_TRUE(engines.openvpn().WaitForManagementThreads(30s));
}

TEST_F(OpenVpnWin32Test, AFailedLaunchLeavesNoFile) {
  // A program folder without openvpn.exe.
  const std::u16string empty = TempFolder() + u"orvanta-no-openvpn";
  windows.CreateFolder(empty);
  MovedProgramPlatform moved(empty + u"\\Orvanta.exe");
  host_test::CapturingLog logs;
  host::ProductionEngines engines(moved, logs.log);
  StateLog states;
  std::string error;
  // A launch that fails is reported through the return value and the error text alone; the state
  // callback must not be called.
  EXPECT_FALSE(engines.openvpn().Connect(OpenVpnEnvelope("client\n"), states.Callback(), &error));
  EXPECT_EQ(error, "could not start openvpn.exe");
  EXPECT_FALSE(engines.openvpn().IsRunning());
  EXPECT_TRUE(states.Get().empty());
  ExpectNoFileLeft();
  RemoveDirectoryW(reinterpret_cast<const wchar_t*>(empty.c_str()));
}

}  // namespace

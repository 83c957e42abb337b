// Every file the elevated window process or the SYSTEM tunnel service opens, makes, deletes or
// loads by its path lies where only the Administrators may write: a user who can replace a
// file there, or a folder on its way with a link, would have the elevated side read, run, wipe
// or delete a file of the user's choosing. Each engine is driven through the simulated Windows
// side, which records every file call by path; a call anywhere else is named with its path.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/awg/awg_engine.h"
#include "host/awg/awg_service.h"
#include "host/native_log_output.h"
#include "host/openvpn/openvpn_engine.h"
#include "host/platform/sim/sim_windows.h"
#include "host/text.h"
#include "host/xray/xray_engine.h"
#include "tests/host/capturing_log.h"
#include "tests/host/libxray_standin.h"
#include "tests/host/openvpn/openvpn_test_support.h"
#include "tests/host/scripted_engines.h"
#include "tests/host/tunnel_standin.h"

namespace {

using host::platform::SimWindows;
using namespace std::chrono_literals;

const std::u16string kProtectedFolder = u"C:\\Program Files\\Orvanta\\protected";
const std::u16string kProgramFolder = u"C:\\Program Files\\Orvanta";

std::u16string Folded(std::u16string text) {
  for (auto& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c == u'/') c = u'\\';
  }
  return text;
}

bool IsIn(const std::u16string& path, const std::u16string& folder) {
  const std::u16string p = Folded(path);
  const std::u16string f = Folded(folder) + u"\\";
  return p.compare(0, f.size(), f) == 0 && p.find(u"\\..", f.size() - 1) == std::u16string::npos;
}

// Why a file call is allowed where it happened; empty when it is not.
std::string Allowed(const host::platform::SimFileOp& op) {
  if (Folded(op.path) == Folded(kProtectedFolder) && op.call == "ProtectedFolder")
    return "the protected folder itself, judged on its handle";
  if (IsIn(op.path, kProtectedFolder)) return "in the protected folder";
  if (op.call == "LoadDynamicLibrary" && IsIn(op.path, kProgramFolder))
    return "the program's own folder, installed by the Administrators";
  // The native log makes the user's own folder for the user, as the program always has: an
  // empty folder, no file of the elevated side's, and a create that fails on anything there.
  if (op.call == "CreateFolder" &&
      Folded(op.path) == Folded(std::u16string(SimWindows::kDefaultLocalAppData) + u"\\Orvanta"))
    return "the user's own folder, made empty for the user";
  return {};
}

// Every call outside the allowed places, each as "<call> <path>".
std::vector<std::string> Offences(const SimWindows& windows) {
  std::vector<std::string> offences;
  for (const auto& op : windows.FileOps()) {
    if (Allowed(op).empty()) offences.push_back(op.call + " " + host::Utf16ToUtf8(op.path));
  }
  return offences;
}

// The quoted paths a command line hands to an outside program, which opens them by path.
std::vector<std::string> OutsidePaths(const std::u16string& command_line) {
  std::vector<std::string> offences;
  for (const auto& argument : host_test::SplitCommandLine(command_line)) {
    const bool is_path = argument.size() > 2 && argument[1] == u':';
    // The Windows folder itself (openvpn's --win-sys), which only the system may write to.
    if (Folded(argument) == Folded(SimWindows::kWindowsFolder)) continue;
    if (is_path && !IsIn(argument, kProtectedFolder) && !IsIn(argument, kProgramFolder))
      offences.push_back("command line " + host::Utf16ToUtf8(argument));
  }
  return offences;
}

std::string XrayEnvelope(int port) {
  return R"({"protocol":"XRAY","xray_config_data":{"config":"{\"inbounds\":[{\"listen\":\"127.0.0.1\",\"protocol\":\"socks\",\"port\":)" +
         std::to_string(port) + R"(}]}"}})";
}

// One flow of the elevated side, driven start to end on a simulated Windows side of its own.
struct Flow {
  const char* name;
  std::function<std::vector<std::string>(SimWindows&)> drive;  // what it handed outside
};

std::vector<std::string> DriveXray(SimWindows& windows) {
  host_test::CapturingLog logs;
  host_test::LibXrayStandIn standin{LIBXRAY_STANDIN_PATH};
  host_test::ScriptedEngines scripted;
  host::Routes routes{windows, logs.log};
  host::LanShareFirewall firewall{windows, logs.log};
  windows.InstallLibrary(kProgramFolder + u"\\libxray.dll", LIBXRAY_STANDIN_PATH);
  windows.InstallProgram(u"C:\\Windows\\system32\\netsh.exe", [](const std::u16string&) {
    return host::platform::SimProcessOutcome{0, 10};
  });
  windows.ScheduleInterface({0x900, 9, u"Orvanta", true, 5, {10, 20}}, 0);
  const int port = standin.FreePort();
  standin.Script("socks_port", std::to_string(port));
  host::XrayEngine engine(windows, logs.log, routes, firewall, scripted.hotspot);
  std::vector<std::string> outside;
  std::string error;
  EXPECT_TRUE(engine.Connect(XrayEnvelope(port), nullptr, &error)) << error;
  const auto check_core_path = [&] {
    const std::string path = standin.Text("config_path");
    if (!IsIn(host::Utf8ToUtf16(path), kProtectedFolder)) outside.push_back("libxray " + path);
  };
  check_core_path();
  engine.Stop();
  EXPECT_EQ(engine.RealPing(R"({"outbounds":[]})", "https://cp.example/gen"), 123);
  check_core_path();
  engine.WaitForHotspotThreads(10s);
  return outside;
}

std::vector<std::string> DriveOpenVpnWithCloak(SimWindows& windows) {
  host_test::CapturingLog logs;
  host::Routes routes{windows, logs.log};
  std::vector<std::unique_ptr<host_test::ManagementPeer>> peers;
  windows.InstallJobProgram(host_test::kOpenVpnExe, [&](const std::u16string& line) {
    host_test::ManagementPeer::Script script;
    script.after_commands = {">STATE:1,CONNECTED,SUCCESS\r\n"};
    peers.push_back(std::make_unique<host_test::ManagementPeer>(windows, script));
    peers.back()->Listen(host_test::ManagementPort(line));
    return host::platform::SimChildBehaviour{0, std::nullopt};
  });
  windows.InstallJobProgram(host_test::kCloakExe, [](const std::u16string&) {
    return host::platform::SimChildBehaviour{0, std::nullopt};
  });
  host::OpenVpnTunnelEngine engine(windows, routes);
  engine.RemoveLeftoverFiles();
  std::string error;
  EXPECT_TRUE(engine.Connect(
      host_test::OpenVpnEnvelope("client\nremote 127.0.0.1 1195\n",
                                 host_test::CloakData({{"RemoteHost", "203.0.113.9"}})),
      nullptr, &error))
      << error;
  engine.Stop();
  engine.WaitForManagementThreads(10s);
  std::vector<std::string> outside;
  for (const auto& launch : windows.ChildLaunches()) {
    for (auto& offence : OutsidePaths(launch.command_line)) outside.push_back(offence);
  }
  return outside;
}

std::vector<std::string> DriveAwgAndItsService(SimWindows& windows) {
  host_test::CapturingLog logs;
  host_test::TunnelStandIn standin{TUNNEL_STANDIN_PATH, windows};
  host::Routes routes{windows, logs.log};
  host::AwgEngine engine(windows, logs.log, routes);
  engine.RemoveLeftoverTunnel();  // the start-up cleanup's share
  EXPECT_TRUE(engine.Connect("[Interface]\nPrivateKey = K\n", nullptr));
  EXPECT_EQ(standin.Text("config"), "[Interface]\nPrivateKey = K\n") << "the service ran it";
  std::vector<std::string> outside;
  if (const auto service = windows.FindService(u"OrvantaTunnel")) {
    outside = OutsidePaths(service->definition.command_line);
  }
  std::string error;
  EXPECT_TRUE(engine.RemoveTunnelService(&error)) << error;
  EXPECT_TRUE(windows.WaitForServicePrograms(10s));
  engine.WaitForWatchdogs(30s);
  engine.RemoveLeftoverTunnel();
  return outside;
}

std::vector<std::string> DriveNativeLog(SimWindows& windows) {
  host::MakeNativeLogOutput(windows).on_writer_start();
  return {};
}

TEST(ElevatedFilePaths, EveryFileCallLiesWhereOnlyTheAdministratorsMayWrite) {
  const Flow flows[] = {
      {"Xray connect, stop and delay test", DriveXray},
      {"OpenVPN with Cloak, connect and stop, and its leftovers", DriveOpenVpnWithCloak},
      {"AmneziaWG connect, its tunnel service, removal and start-up cleanup",
       DriveAwgAndItsService},
      {"the native log's start", DriveNativeLog},
  };
  for (const auto& flow : flows) {
    SCOPED_TRACE(flow.name);
    SimWindows windows;
    std::vector<std::string> offences = flow.drive(windows);
    EXPECT_FALSE(windows.FileOps().empty()) << "the flow made no file call at all";
    for (auto& offence : Offences(windows)) offences.push_back(std::move(offence));
    EXPECT_EQ(offences, std::vector<std::string>{});
  }
}

}  // namespace

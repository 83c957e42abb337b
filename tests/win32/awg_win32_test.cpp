// The AmneziaWG tunnel service on the real win32 layer: a real service, registered through the
// service manager, runs the test build of "Orvanta.exe --tunnel-service <conf>" with the
// stand-in tunnel.dll beside it. Wine's service manager runs own-process services; where wine
// lacks a call the test says so and skips.
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>
#include <string>

#include "host/awg/awg_service.h"
#include "host/awg/awg_uapi.h"
#include "host/awg/tunnel_service_mode.h"
#include "host/platform/win32/win32_platform.h"
#include "host/product_names.h"
#include "host/protected_config_file.h"
#include "host/text.h"
#include "tests/win32/under_wine.h"
#include "tests/win32/wine_admin_platform.h"

namespace {

std::u16string Folder() {
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::u16string path(reinterpret_cast<const char16_t*>(module));
  return path.substr(0, path.find_last_of(u'\\'));
}

// The real layer, registering the test build of the service program, and standing in for the
// tunnel adapter that no tunnel driver creates here. Under wine a pipe client that shares
// nothing conflicts with the server's other listening instances (ERROR_PIPE_BUSY, which
// Windows does not report there), so only under wine the client shares reading and writing.
class TestPlatform : public host_test::WineAdminPlatform<> {
 public:
  PipeHandle PipeOpen(const std::u16string& path) override {
    if (!UnderWine()) return Win32Platform::PipeOpen(path);
    HANDLE pipe = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()),
                              GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    return pipe == INVALID_HANDLE_VALUE ? nullptr : pipe;
  }
  std::u16string ModulePath() override { return Folder() + u"\\awg_service\\Orvanta.exe"; }
  std::optional<std::uint64_t> InterfaceLuidFromAlias(const std::u16string& alias) override {
    if (alias == u"Orvanta") return 0x7700;
    return Win32Platform::InterfaceLuidFromAlias(alias);
  }
};

std::string ReadAll(const std::u16string& path) {
  HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(missing)";
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
    text.append(buffer, read);
  CloseHandle(file);
  return text;
}

TEST(AwgWin32, RealServiceRunsTheTunnelServiceMode) {
  TestPlatform windows;
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) GTEST_SKIP() << "no service manager here (error " << GetLastError() << ")";
  CloseServiceHandle(manager);

  const std::u16string received = Folder() + u"\\awg_service\\standin-received.conf";
  DeleteFileW(reinterpret_cast<const wchar_t*>(received.c_str()));
  const std::string config = "[Interface]\nPrivateKey = K\n\n[Peer]\nPublicKey = P\n";
  std::string failure;
  const std::u16string path =
      host::WriteProtectedConfigFile(windows, host::kTunnelConfigFile, config, &failure);
  ASSERT_FALSE(path.empty()) << failure;
  const std::u16string log_path = path.substr(0, path.find_last_of(u'\\')) + u"\\awg.log";
  DeleteFileW(reinterpret_cast<const wchar_t*>(log_path.c_str()));

  const bool installed = host::InstallAndStartTunnelService(windows, path, &failure);
  if (!installed && UnderWine() && failure.find("did not come up") != std::string::npos)
    GTEST_SKIP() << "wine did not bring the service to RUNNING: " << failure;
  ASSERT_TRUE(installed) << failure;
  EXPECT_EQ(host::QueryTunnelServiceState(windows), 2);
  EXPECT_EQ(ReadAll(received), config) << "the stand-in received the text whole";
  EXPECT_EQ(GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str())),
            INVALID_FILE_ATTRIBUTES)
      << "the service consumed the file";

  const std::string status = host::QueryAwgStatusLine(windows);
  if (status.rfind("uapi pipe unavailable", 0) == 0 && UnderWine()) {
    std::cout << "[  NOTE    ] wine refused the UAPI pipe name: " << status << "\n";
  } else {
    EXPECT_EQ(status, "peers=1 endpoint=set handshake=yes rx=4096 tx=1024");
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(host::QueryAwgStatusLine(windows), status)
          << "each question on a connection of its own";
    std::int64_t rx = 0, tx = 0;
    EXPECT_TRUE(host::QueryAwgTraffic(windows, &rx, &tx));
    EXPECT_EQ(rx, 4096);
    EXPECT_EQ(tx, 1024);
  }

  ASSERT_TRUE(host::RemoveTunnelService(windows, &failure)) << failure;
  manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_TRUE(manager);
  // The deletion completes once the service process has gone; wait for it (bounded).
  DWORD error = 0;
  for (int i = 0; i < 100; ++i) {
    SC_HANDLE service = OpenServiceW(manager, L"OrvantaTunnel", SERVICE_QUERY_STATUS);
    if (!service) {
      error = GetLastError();
      break;
    }
    CloseServiceHandle(service);
    Sleep(100);
  }
  CloseServiceHandle(manager);
  EXPECT_EQ(error, 1060u) << "ERROR_SERVICE_DOES_NOT_EXIST";

  const std::string log = ReadAll(log_path);
  for (const char* line :
       {"[orvanta/awg] tunnel service starting\r\n",
        "[orvanta/awg] config read, " /* count follows */,
        "[orvanta/awg] calling WireGuardTunnelService (blocks for the tunnel's lifetime)\r\n",
        "[orvanta/awg] WireGuardTunnelService returned OK (tunnel ended)\r\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_NE(log.find("config read, " + std::to_string(config.size()) + " bytes\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("PrivateKey"), std::string::npos);
}

TEST(AwgWin32, ConsumeTunnelConfigOnTheRealLayer) {
  host_test::WineAdminPlatform<> windows;
  std::string failure;
  const std::u16string path =
      host::WriteProtectedConfigFile(windows, host::kTunnelConfigFile, "[Interface]\n", &failure);
  ASSERT_FALSE(path.empty()) << failure;
  // Held open elsewhere without sharing for writing: the exclusive open fails and the file stays.
  HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ,
                            FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  std::string text;
  if (held != INVALID_HANDLE_VALUE) {
    EXPECT_EQ(host::ConsumeTunnelConfig(windows, path, &text), host::ConsumedConfig::kNotRead);
    EXPECT_EQ(GetLastError(), 32u);
    CloseHandle(held);
  }
  ASSERT_EQ(host::ConsumeTunnelConfig(windows, path, &text), host::ConsumedConfig::kRead);
  EXPECT_EQ(text, "[Interface]\n");
  EXPECT_EQ(GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str())),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(host::ConsumeTunnelConfig(windows, path, &text), host::ConsumedConfig::kNotRead)
      << "gone";
}

// The owner, the access list and the link count are read from the opened file.
TEST(AwgWin32, OnlyAFileOnlyTheAdministratorsCouldWriteIsConsumed) {
  host_test::WineAdminPlatform<> windows;
  std::string failure;
  const std::u16string path =
      host::WriteProtectedConfigFile(windows, host::kTunnelConfigFile, "[Interface]\n", &failure);
  ASSERT_FALSE(path.empty()) << failure;
  std::string text;
  if (UnderWine()) {
    // The plain layer takes wine's Unix owner for what it is: a user.
    host::platform::Win32Platform plain;
    EXPECT_EQ(host::ConsumeTunnelConfig(plain, path, &text), host::ConsumedConfig::kNotOurs);
    EXPECT_NE(GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str())),
              INVALID_FILE_ATTRIBUTES)
        << "left in place";
  }
  // A second name of the file: wiping it would write zeros into the other one.
  const std::u16string other = path + u".other";
  DeleteFileW(reinterpret_cast<const wchar_t*>(other.c_str()));
  if (CreateHardLinkW(reinterpret_cast<const wchar_t*>(other.c_str()),
                      reinterpret_cast<const wchar_t*>(path.c_str()), nullptr)) {
    EXPECT_EQ(host::ConsumeTunnelConfig(windows, path, &text), host::ConsumedConfig::kNotOurs);
    EXPECT_EQ(ReadAll(other), "[Interface]\n");
    DeleteFileW(reinterpret_cast<const wchar_t*>(other.c_str()));
  } else {
    std::cout << "[  NOTE    ] no hard links here (error " << GetLastError() << ")\n";
  }
  EXPECT_EQ(host::ConsumeTunnelConfig(windows, path, &text), host::ConsumedConfig::kRead);
}

TEST(AwgWin32, RemovalWithoutServiceAndPipeWithoutTunnel) {
  host_test::WineAdminPlatform<> windows;
  std::string failure = "untouched";
  if (!OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT))
    GTEST_SKIP() << "no service manager here";
  EXPECT_TRUE(host::RemoveTunnelService(windows, &failure));
  EXPECT_EQ(failure, "untouched");
  EXPECT_EQ(host::QueryTunnelServiceState(windows), 0);
  EXPECT_EQ(host::QueryAwgStatusLine(windows), "uapi pipe unavailable (error 2)");
  std::int64_t rx = 1, tx = 1;
  EXPECT_FALSE(host::QueryAwgTraffic(windows, &rx, &tx));
  EXPECT_EQ(rx, 0);
  EXPECT_EQ(tx, 0);
}

TEST(AwgWin32, ATunnelThatNeverAnswersCostsOneDeadline) {
  TestPlatform windows;
  const std::u16string name = host::AwgUapiPipePath();
  HANDLE server =
      CreateNamedPipeW(reinterpret_cast<const wchar_t*>(name.c_str()), PIPE_ACCESS_DUPLEX,
                       PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
  // Takes the request and never answers.
  HANDLE listener = CreateThread(
      nullptr, 0,
      [](void* pipe) -> DWORD {
        if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
          char request[16];
          DWORD read = 0;
          ReadFile(pipe, request, sizeof request, &read, nullptr);
        }
        return 0;
      },
      server, 0, nullptr);
  ASSERT_TRUE(listener);
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(host::QueryAwgStatusLine(windows), "uapi read timed out");
  const ULONGLONG spent = GetTickCount64() - start;
  EXPECT_GE(spent, 1900u);
  EXPECT_LT(spent, 10000u) << "the read was cancelled at its deadline";
  WaitForSingleObject(listener, 5000);
  CloseHandle(listener);
  CloseHandle(server);
}

}  // namespace

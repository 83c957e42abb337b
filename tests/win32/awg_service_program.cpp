// The program's tunnel-service entry alone, built as "Orvanta.exe" beside the stand-in
// tunnel.dll, so that the wine tests can register it as the tunnel service for real.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <vector>

#include "host/awg/tunnel_service_mode.h"
#include "host/platform/win32/win32_platform.h"
#include "tests/win32/wine_admin_platform.h"

int wmain() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::u16string> arguments;
  for (int i = 1; argv && i < count; ++i)
    arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
  if (argv) LocalFree(argv);
  const auto config = host::FindTunnelServiceArgument(arguments);
  if (!config) return 2;
  host_test::WineAdminPlatform<> platform;
  return host::RunTunnelServiceMode(platform, *config);
}

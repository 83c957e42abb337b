// The Windows program's entry: the tunnel-service mode, or the window process.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <fcntl.h>
#include <iostream>
#include <memory>

#include "host/awg/tunnel_service_mode.h"
#include "host/platform/platform.h"
#include "host/win32_window/host_window.h"
#include "host/window/window_process.h"

namespace {

std::vector<std::u16string> ArgumentsAfterProgramName() {
  std::vector<std::u16string> out;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return out;
  for (int i = 1; i < count; ++i)
    out.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
  LocalFree(argv);
  return out;
}

void AttachDebugConsole() {
  if (!AllocConsole()) return;
  FILE* unused = nullptr;
  if (freopen_s(&unused, "CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
  if (freopen_s(&unused, "CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
  std::ios::sync_with_stdio();
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  // Started by the service manager as the AmneziaWG tunnel service: nothing of the window.
  if (const auto config = host::FindTunnelServiceArgument(ArgumentsAfterProgramName())) {
    const auto platform = host::platform::MakeDefaultPlatform();
    return host::RunTunnelServiceMode(*platform, *config);
  }

  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) AttachDebugConsole();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  host::EngineProject project;
  project.data_folder = L"data";
  project.entrypoint_arguments = host::CommandLineArgumentsUtf8(ArgumentsAfterProgramName());

  // The UI engine for Windows is not part of this build: the window cannot host the
  // application and the start ends with code 1 after the single-instance check.
  auto window = std::make_unique<host::HostWindow>(
      project,
      [](int, int, const host::EngineProject&) -> std::unique_ptr<host::EngineViewController> {
        std::cerr << "[orvanta/host] no UI engine in this build" << std::endl;
        return nullptr;
      },
      nullptr);
  if (!window->CreateOrActivate(host::kWindowTitleWide,
                                {host::kWindowOriginX, host::kWindowOriginY},
                                {host::kWindowWidth, host::kWindowHeight})) {
    window.reset();
    return 1;
  }
  window->SetQuitWhenClosed(true);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  CoUninitialize();
  window.reset();
  return 0;
}

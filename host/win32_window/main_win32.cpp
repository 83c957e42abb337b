// The Windows program's entry: the tunnel-service mode, or the window process.
#include <windows.h>
// After windows.h.
#include <fcntl.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>

#include "host/awg/tunnel_service_mode.h"
#include "host/executable_path.h"
#include "host/native_log.h"
#include "host/native_log_output.h"
#include "host/platform/platform.h"
#include "host/product_names.h"
#include "host/production_engines.h"
#include "host/tunnel_control_channel.h"
#include "host/win32_window/host_window.h"
#include "host/window/window_process.h"

#if ORVANTA_WITH_QT
#include <QApplication>

#include "host/win32_window/qt_view_controller.h"
#endif

namespace {

std::vector<std::u16string> ArgumentsAfterProgramName() {
  std::vector<std::u16string> out;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return out;
  for (int i = 1; i < count; ++i) out.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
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

// The folder "data" beside the program, wherever it was started from.
std::wstring DataFolder(host::platform::Platform& platform) {
  const std::u16string folder = host::ExecutableDirectory(platform);
  std::wstring out(folder.begin(), folder.end());
  if (!out.empty()) out += L'\\';
  return out + L"data";
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  const auto platform = host::platform::MakeDefaultPlatform();
  // Started by the service manager as the AmneziaWG tunnel service: nothing of the window.
  if (const auto config = host::FindTunnelServiceArgument(ArgumentsAfterProgramName()))
    return host::RunTunnelServiceMode(*platform, *config);

  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) AttachDebugConsole();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

#if ORVANTA_WITH_QT
  int argc = 1;
  char program_name[] = "Orvanta";
  char* argv[] = {program_name, nullptr};
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
#endif

  host::EngineProject project;
  project.data_folder = DataFolder(*platform);
#if ORVANTA_WITH_QT
  // The application library is loaded from data/, and the libraries it needs beside it are
  // searched in its own folder: the program's folder, which holds them, is searched too.
  const std::u16string program_folder = host::ExecutableDirectory(*platform);
  SetDllDirectoryW(reinterpret_cast<const wchar_t*>(program_folder.c_str()));
#endif
  project.entrypoint_arguments = host::CommandLineArgumentsUtf8(ArgumentsAfterProgramName());

  host::NativeLog log(host::MakeNativeLogOutput(*platform));
  host::ProductionEngines engines(*platform, log);
  host::TunnelControlChannel tunnel_channel(
      log, engines.engines(),
      [](std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); },
      host::ProgramFolderComponents(*platform));

  std::unique_ptr<host::HostWindow> window;
  window = std::make_unique<host::HostWindow>(
      project,
      [&window](int width, int height, const host::EngineProject& engine_project)
          -> std::unique_ptr<host::EngineViewController> {
#if ORVANTA_WITH_QT
        return host::MakeQtViewController(width, height, engine_project, window->GetHandle());
#else
        (void)width, (void)height, (void)engine_project, (void)window;
        std::cerr << "[orvanta/host] no UI engine in this build" << std::endl;
        return nullptr;
#endif
      },
      [&tunnel_channel](messaging::BinaryMessenger& messenger,
                        std::function<void(std::function<void()>)> poster) {
        tunnel_channel.Register(messenger, std::move(poster));
      });
  int code = 1;
  if (window->CreateOrActivate(host::kWindowTitleWide, {host::kWindowOriginX, host::kWindowOriginY},
                               {host::kWindowWidth, host::kWindowHeight})) {
    window->SetQuitWhenClosed(true);
#if ORVANTA_WITH_QT
    code = QApplication::exec();
#else
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    code = 0;
#endif
  }
  // The channel's handler goes before the messenger that carries it and before the engines;
  // the start-up clean-up may still run on its worker.
  tunnel_channel.Detach();
  tunnel_channel.WaitForWorkers(std::chrono::seconds(10));
  window.reset();
  CoUninitialize();
  return code;
}

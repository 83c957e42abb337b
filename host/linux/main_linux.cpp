// The program's entry where there is no Win32: the Qt window plays the host window's role.
#include <QApplication>
#include <QDir>
#include <iostream>

#include "host/awg/tunnel_service_mode.h"
#include "host/linux/qt_host_window.h"
#include "host/platform/platform.h"
#include "host/window/window_process.h"

int main(int argc, char** argv) {
  // The tunnel-service mode, run against this build's platform (the simulated Windows side
  // here, where no service manager starts it).
  {
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i)
      arguments.push_back(QString::fromLocal8Bit(argv[i]).toStdU16String());
    if (const auto config = host::FindTunnelServiceArgument(arguments)) {
      const auto platform = host::platform::MakeDefaultPlatform();
      return host::RunTunnelServiceMode(*platform, *config);
    }
  }

  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  std::vector<std::u16string> arguments;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdU16String());

  messaging::EngineProject project;
  project.data_folder = QDir(QCoreApplication::applicationDirPath()).filePath("data").toStdString();
  project.entrypoint_arguments = host::CommandLineArgumentsUtf8(arguments);

  auto window = std::make_unique<host::QtHostWindow>(project);
  if (!window->CreateAndStart(host::kWindowOriginX, host::kWindowOriginY, host::kWindowWidth,
                              host::kWindowHeight)) {
    return 1;
  }
  const int code = application.exec();
  window.reset();
  return code;
}

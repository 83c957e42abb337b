// The program's entry where there is no Win32: the Qt window plays the host window's role.
#include <QApplication>
#include <QDir>
#include <iostream>

#include "host/linux/qt_host_window.h"
#include "host/window/window_process.h"

int main(int argc, char** argv) {
  // --tunnel-service: the tunnel-service mode is connected here (FindTunnelServiceArgument,
  // RunTunnelServiceMode); until then a service start is refused.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--tunnel-service") {
      std::cerr << "[orvanta/host] the tunnel-service mode is not part of this build" << std::endl;
      return 1;
    }
  }

  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  std::vector<std::u16string> arguments;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdU16String());

  engine::EngineProject project;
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

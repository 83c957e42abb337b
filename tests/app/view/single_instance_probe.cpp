// One process of the two-process single-instance test: guards the given name with the
// application's facility. Prints "first" or "handed over"; a first instance then prints
// "raised" for each later instance and ends after the count given.
// With ORVANTA_PROBE_GATE set, it prints "ready" and waits for a line on its input before
// guarding, so that a test can release several probes at once.
//   single_instance_probe <name> <raises to wait for> [arguments...]
#include <QApplication>
#include <QTextStream>
#include <QTimer>
#include <memory>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/view/platform/desktop_services.h"
#include "app/view/platform/qt_desktop_services.h"

namespace {

QCoro::Task<> run(app::Context& c, QString name, int raises, std::vector<std::string> args) {
  // The listener outlives this coroutine's frame.
  // Coroutine rule: see the README, "Developers".
  auto seen = std::make_shared<int>(0);
  std::function<void()> onRaise = [seen, raises] {
    QTextStream(stdout) << "raised\n" << Qt::flush;
    if (++*seen >= raises) QCoreApplication::exit(0);
  };
  auto guard = c.get<app::SingleInstance>().ensureSingleInstance(args, name, std::move(onRaise));
  const bool first = co_await std::move(guard);
  QTextStream(stdout) << (first ? "first" : "handed over") << "\n" << Qt::flush;
  if (!first) QCoreApplication::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) return 2;
  app::Context context;
  app::installQtDesktopServices(context, nullptr);
  std::vector<std::string> args(argv + 3, argv + argc);
  const QString name = QString::fromLocal8Bit(argv[1]);
  const int raises = std::atoi(argv[2]);
  if (qEnvironmentVariableIsSet("ORVANTA_PROBE_GATE")) {
    QTextStream(stdout) << "ready\n" << Qt::flush;
    QTextStream(stdin).readLine();
  }
  QTimer::singleShot(0, [&] { app::startDetached(run(context, name, raises, args)); });
  return application.exec();
}

// A process whose error nothing catches, after the crash reporter was initialised: its report
// must reach the address before the process ends.
//   crash_probe <crash-report address> <certificate authority file>
#include <QApplication>
#include <QSslCertificate>
#include <QTimer>
#include <stdexcept>

#include "app/core/context.h"
#include "app/data/network/api_session.h"
#include "app/view/start/crash_reporting.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) return 2;
  app::Context context;
  context.get<app::TrustedAuthorities>().trust.extraAuthorities =
      QSslCertificate::fromPath(QString::fromLocal8Bit(argv[2]));
  auto& crash = context.get<app::CrashReporting>();
  crash.setDsn(app::CrashDsn::parse(QString::fromLocal8Bit(argv[1])));
  crash.init(0.1);
  QTimer::singleShot(0, [] { throw std::logic_error("nobody catches this"); });
  return application.exec();
}

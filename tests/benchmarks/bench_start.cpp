// Process start to the first painted frame of the real program (its root view), against a bare
// Qt Widgets window of the same size, both started the same way in the same run; and the
// resident memory of both once the first frame is painted.
//   bench_start [runs]   (offscreen platform; each process is ended after its frame)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Sample {
  double ms = 0;
  double rssMb = 0;
};

double residentMb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
  }
  return 0;
}

// Starts the program and waits for the marker line of its first frame on its error stream.
bool measure(const QString& program, const QByteArray& marker, Sample* out) {
  QTemporaryDir home;
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // Qt logs to the system journal when its error stream is not a terminal.
  env.insert("QT_FORCE_STDERR_LOGGING", "1");
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
  env.insert("XDG_DATA_HOME", home.path() + "/.local");
  // Nothing to download from: the configuration host is a closed loopback port.
  env.insert("ORVANTA_CONFIG_HOST", "https://127.0.0.1:9");
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  QElapsedTimer timer;
  timer.start();
  process.start(program, {});
  QByteArray err;
  bool seen = false;
  while (!seen && timer.elapsed() < 30000) {
    if (!process.waitForReadyRead(30000)) break;
    err += process.readAll();
    seen = err.contains(marker);
  }
  out->ms = timer.nsecsElapsed() / 1e6;
  out->rssMb = seen ? residentMb(process.processId()) : 0;
  process.kill();
  process.waitForFinished(10000);
  if (!seen) std::fprintf(stderr, "%s: no first frame\n%s\n", qPrintable(program), err.constData());
  return seen;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::vector<double> programMs, bareMs, programMb, bareMb;
  for (int i = 0; i < runs; ++i) {
    Sample p, b;
    // Alternate, so both see the same machine state.
    if (!measure(ORVANTA_PROGRAM, "[orvanta/app] first frame of the root view", &p)) return 1;
    if (!measure(BARE_WINDOW, "first frame", &b)) return 1;
    programMs.push_back(p.ms);
    bareMs.push_back(b.ms);
    programMb.push_back(p.rssMb);
    bareMb.push_back(b.rssMb);
  }
  const double pm = median(programMs), bm = median(bareMs);
  const double pr = median(programMb), br = median(bareMb);
  std::printf("runs: %d (medians)\n", runs);
  std::printf("start to first frame: program %.1f ms, bare window %.1f ms, ratio %.2f\n", pm, bm,
              pm / bm);
  std::printf("resident memory after it: program %.1f MB, bare window %.1f MB, ratio %.2f\n", pr,
              br, pr / br);
  return 0;
}

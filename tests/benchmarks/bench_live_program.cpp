// The real program under Xvfb against the test backend, walked through the steps a user takes,
// once with the demo account and once with the large one (12,000 more servers in a group of
// their own, tests/benchmarks/large_account.h), in the same run: start signed out, sign-in, the
// server list opened and closed, a start signed in, the protocols opened, the account's last
// group chosen, its server list opened and closed, a start with it stored, a language change and
// sign-out. For each step: the UI thread's largest gap (ping_meter.h, from outside the
// process) split into its own work, its wait for a CPU and sleep, and the program's resident
// memory (VmRSS) and its peak (VmHWM) once the step is done, with the machine's load. A step
// waits for what it brings (a view in the program's view dump) and then for the program to come
// to rest (its dump unchanged and its threads using under 5 % of a CPU for half a second); it
// never sleeps a fixed time. Then the targets, MET or NOT MET. Run by hand:
//   bench_live_program [--keep] [--hold] [--perf <folder>]
// --keep leaves the run's folder, with the program's logs; --hold keeps each account's program
// signed out until the file it names is removed (to look at it with gdb); --perf records each
// start of the program with `perf record -e sched:sched_switch --call-graph dwarf` into
// <folder>/<n>.data, where the stacks of the UI thread's sleeps are (perf script).
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/data/models/json_access.h"
#include "app/data/models/login_rp.h"
#include "tests/benchmarks/gap_meter.h"
#include "tests/benchmarks/ping_meter.h"
#include "tests/fixtures/test_backend/demo_dashboard.h"

namespace {

constexpr double kOwnWorkGoalMs = 50;
constexpr double kSleepGoalMs = 50;

struct Failed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// One line of the program's view dump: its name, text and where it is seen ("-" when not).
struct View {
  QString name, text;
  int x = 0, y = 0, w = 0, h = 0;
  bool shown = false;
};

struct Memory {
  double rssMb = 0, hwmMb = 0;
};

Memory memoryOf(qint64 pid) {
  Memory memory;
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return memory;
  for (const QByteArray& line : status.readAll().split('\n')) {
    const double mb = line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    if (line.startsWith("VmRSS:")) memory.rssMb = mb;
    if (line.startsWith("VmHWM:")) memory.hwmMb = mb;
  }
  return memory;
}

// The CPU time the process's threads have had, in ns, but for the UI thread's and Qt's X11
// event reader's, which the pings keep busy.
long long backgroundCpuNs(qint64 pid) {
  long long total = 0;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (task.toLongLong() == pid) continue;
    QFile comm(tasks.filePath(task) + "/comm");
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QXcbEvent")) continue;
    QFile stat(tasks.filePath(task) + "/schedstat");
    if (stat.open(QIODevice::ReadOnly)) total += stat.readAll().split(' ').front().toLongLong();
  }
  return total;
}

volatile sig_atomic_t interrupted = 0;

// The program's stored files (its home but the picture cache), by path: when each last changed
// and its size.
std::map<QString, std::pair<QDateTime, qint64>> storedFiles(const QString& home) {
  std::map<QString, std::pair<QDateTime, qint64>> files;
  QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.contains("/.cache/") || path.contains("/runtime/")) continue;
    files[path] = {it.fileInfo().lastModified(), it.fileInfo().size()};
  }
  return files;
}

struct StepResult {
  std::string step;
  std::string wrote;  // the stored files the step wrote, with their sizes
  bench::UiGaps gaps;
  Memory memory;
  double ms = 0;  // from its action to rest
  bool rested = true;
  std::string load;
};

class Walk {
 public:
  Walk(QString program, QString backend, QString work)
      : program_(std::move(program)), backend_(std::move(backend)), work_(std::move(work)) {}
  ~Walk() {
    stopProgram();
    if (backendProcess_) {
      backendProcess_->terminate();
      backendProcess_->waitForFinished(10000);
    }
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }

  void startDisplay() {
    int fds[2];
    if (pipe(fds) != 0) throw Failed("no pipe");
    xvfb_ = fork();
    if (xvfb_ == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) throw Failed("Xvfb did not start (is it installed? scripts/setup)");
    display_ = QString::fromStdString(":" + number);
    qputenv("DISPLAY", display_.toUtf8());
  }

  void startBackend() {
    backendProcess_ = std::make_unique<QProcess>();
    backendProcess_->setProcessChannelMode(QProcess::MergedChannels);
    backendProcess_->start(backend_,
                           {"--port", "0", "--update", "none", "--ca-file", work_ + "/ca.pem"});
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains("listening on ") || !out.endsWith('\n')) {
      if (t.elapsed() > 60000 || !backendProcess_->waitForReadyRead(60000))
        throw Failed("the test backend did not start: " + out.toStdString());
      out += backendProcess_->readAll();
    }
    origin_ = QString::fromUtf8(out.mid(out.indexOf("listening on ") + 13).trimmed());
  }

  // The program started with the home folder `home`; measured from its window's first showing
  // until `first` shows and the program rests.
  StepResult start(const std::string& step, const QString& home,
                   const std::function<bool()>& first) {
    QFile::remove(dump());
    home_ = home;
    QDir().mkpath(home + "/runtime");
    QFile(home + "/runtime")
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("DISPLAY", display_);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    // The single-instance name lives in the temporary folder: one of its own, so that a program
    // of a test running beside the benchmark neither takes this start's hand-over nor loses its.
    env.insert("TMPDIR", home + "/runtime");
    env.insert("ORVANTA_EXTRA_CA_FILE", work_ + "/ca.pem");
    env.insert("ORVANTA_CONFIG_HOST", origin_);
    env.insert("ORVANTA_UI_DUMP_FILE", dump());
    programProcess_ = std::make_unique<QProcess>();
    programProcess_->setProcessEnvironment(env);
    programProcess_->setStandardOutputFile(work_ + "/program.log", QIODevice::Append);
    programProcess_->setStandardErrorFile(work_ + "/program.log", QIODevice::Append);
    QElapsedTimer t;
    t.start();
    programProcess_->start(program_, {});
    if (!programProcess_->waitForStarted(30000)) throw Failed("the program did not start");
    if (!perfFolder_.isEmpty()) {
      // Each switch of the program's threads off a CPU, with its stack: where a sleep was.
      perf_ = std::make_unique<QProcess>();
      perf_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      perf_->start("perf", {"record", "-q", "-e", "sched:sched_switch", "--call-graph", "dwarf",
                            "-p", QString::number(programProcess_->processId()), "-o",
                            QStringLiteral("%1/%2.data").arg(perfFolder_).arg(++perfRuns_)});
    }
    if (!meter_.attach(programProcess_->processId())) throw Failed("the program showed no window");
    return measure(
        step, [] {}, first);
  }

  void stopProgram() {
    if (!programProcess_) return;
    meter_.detach();
    if (perf_) {
      kill(static_cast<pid_t>(perf_->processId()), SIGINT);
      perf_->waitForFinished(60000);
      perf_.reset();
    }
    programProcess_->terminate();
    if (!programProcess_->waitForFinished(30000)) {
      programProcess_->kill();
      programProcess_->waitForFinished(10000);
    }
    programProcess_.reset();
  }

  // Runs `act`, waits for `done` and for the program to rest; the UI thread's gaps meanwhile.
  StepResult measure(const std::string& step, const std::function<void()>& act,
                     const std::function<bool()>& done) {
    StepResult result;
    result.step = step;
    const auto filesBefore = storedFiles(home_);
    meter_.begin();
    QElapsedTimer t;
    t.start();
    act();
    waitUntil(done, step + ": what it brings did not show");
    result.rested = rest();
    result.ms = msSince(t);
    result.gaps = meter_.end();
    result.memory = memoryOf(programProcess_->processId());
    result.load = bench::loadAverage();
    for (const auto& [path, stamp] : storedFiles(home_)) {
      const auto before = filesBefore.find(path);
      if (before != filesBefore.end() && before->second == stamp) continue;
      char size[32];
      std::snprintf(size, sizeof size, " %.1f MB", static_cast<double>(stamp.second) / 1e6);
      result.wrote +=
          (result.wrote.empty() ? "" : ", ") + QFileInfo(path).fileName().toStdString() + size;
    }
    std::printf("  %s: done in %.0f ms%s\n", step.c_str(), result.ms,
                result.rested ? "" : " (the program did not come to rest within 60 s)");
    std::fflush(stdout);
    return result;
  }

  std::vector<View> views() const {
    std::vector<View> out;
    QFile file(dump());
    if (!file.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
      const QList<QByteArray> fields = line.split('\t');
      if (fields.size() < 3) continue;
      View v;
      v.name = QString::fromUtf8(fields[0]);
      v.text = QString::fromUtf8(fields[2]);
      if (fields.size() > 4) {
        const QList<QByteArray> area = fields[4].split(',');
        if (area.size() == 4) {
          v.shown = true;
          v.x = area[0].toInt();
          v.y = area[1].toInt();
          v.w = area[2].toInt();
          v.h = area[3].toInt();
        }
      }
      out.push_back(v);
    }
    return out;
  }

  std::optional<View> seen(const QString& name, const std::optional<QString>& text = {}) const {
    for (const View& v : views())
      if (v.shown && v.name == name && (!text || v.text == *text)) return v;
    return std::nullopt;
  }
  bool listed(const QString& name) const {
    for (const View& v : views())
      if (v.name == name) return true;
    return false;
  }

  void waitUntil(const std::function<bool()>& condition, const std::string& what,
                 int seconds = 120) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
      if (interrupted) throw Failed("interrupted");
      if (programProcess_ && programProcess_->state() == QProcess::NotRunning)
        throw Failed(what + " (the program ended)");
      if (t.elapsed() > seconds * 1000) throw Failed(what);
      QThread::msleep(20);
    }
  }

  void click(const QString& name, const std::optional<QString>& text = {}) {
    std::optional<View> v;
    waitUntil([&] { return (v = seen(name, text)).has_value(); },
              "no " + name.toStdString() + " to click");
    xdotool({"mousemove", QString::number(v->x + v->w / 2), QString::number(v->y + v->h / 2),
             "click", "1"});
  }

  void type(const QString& field, const QString& text) {
    click(field);
    xdotool({"key", "ctrl+a"});
    xdotool({"key", "BackSpace"});
    xdotool({"type", "--delay", "20", text});
  }

  qint64 pid() const { return programProcess_->processId(); }
  // With --hold, the file whose removal lets a signed-out program go, to look at it first.
  // With --perf <folder>, each start of the program is recorded there by perf.
  void setPerfFolder(QString folder) { perfFolder_ = std::move(folder); }
  QString holdFile() const { return hold_ ? work_ + "/hold" : QString(); }
  void setHold(bool hold) { hold_ = hold; }

 private:
  QString dump() const { return work_ + "/ui.txt"; }

  static void xdotool(const QStringList& args) {
    if (QProcess::execute("xdotool", args) != 0) throw Failed("xdotool failed");
  }

  // Until, for half a second, the dump has not changed, the UI thread has worked under 25 ms
  // before any ping's answer (the view dump looks at the whole screen every 250 ms, which at
  // 10 ms kept some programs from ever resting; a wait for a CPU on a loaded machine aside) and
  // the other threads have used under 5 % of a CPU; false if that never came within 60 s.
  bool rest() {
    QElapsedTimer t;
    t.start();
    const qint64 pid = programProcess_->processId();
    while (t.elapsed() < 60000 && !interrupted) {
      const QDateTime changed = QFileInfo(dump()).lastModified();
      const long long cpu = backgroundCpuNs(pid);
      meter_.beginQuiet();
      QThread::msleep(500);
      const bench::UiGaps quiet = meter_.endQuiet();
      if (QFileInfo(dump()).lastModified() == changed && quiet.pings > 0 &&
          quiet.mostRunningMs < 25 && backgroundCpuNs(pid) - cpu < 25'000'000)
        return true;
    }
    return false;
  }

  QString program_, backend_, work_, display_, origin_, home_;
  pid_t xvfb_ = -1;
  bool hold_ = false;
  std::unique_ptr<QProcess> backendProcess_, programProcess_, perf_;
  QString perfFolder_;
  int perfRuns_ = 0;
  bench::PingMeter meter_;
};

// The steps with one account; `group` is the group it chooses.
std::vector<StepResult> walkAccount(Walk& walk, const QString& home, const QString& user,
                                    const QString& group) {
  std::printf("account %s:\n", qPrintable(user));
  std::vector<StepResult> steps;
  const auto signInShown = [&] { return walk.seen("signInUsername").has_value(); };
  // Home with the selection restored from the dashboard, no request under way.
  const auto homeReady = [&] {
    const auto server = walk.seen("selectedServerName");
    return walk.seen("connectButton") && server && !server->text.trimmed().isEmpty() &&
           !walk.listed("loadingOverlay");
  };
  const auto serverListAndBack = [&](const std::string& step) {
    steps.push_back(walk.measure(
        step,
        [&] {
          walk.click("selectedServerName");
          walk.waitUntil([&] { return walk.seen("serverName").has_value(); },
                         "the server list did not show");
          walk.click("appScaffoldBack");
        },
        homeReady));
  };

  steps.push_back(walk.start("start signed out", home, signInShown));
  walk.type("signInUsername", user);
  walk.type("signInPassword", "demo");
  steps.push_back(walk.measure(
      "sign-in", [&] { walk.click("signInButton"); }, homeReady));
  serverListAndBack("server list open and back");
  walk.stopProgram();
  steps.push_back(walk.start("start signed in", home, homeReady));
  steps.push_back(walk.measure(
      "protocol screen open", [&] { walk.click("selectedProtocolName"); },
      [&] { return walk.seen("ProtocolScreen") && walk.seen("protocolName", group); }));
  steps.push_back(walk.measure(
      "choose the group " + group.toStdString(), [&] { walk.click("protocolName", group); },
      [&] { return homeReady() && walk.seen("selectedProtocolName", group.toUpper()); }));
  serverListAndBack("its server list open and back");
  walk.stopProgram();
  steps.push_back(walk.start("start with the group stored", home, [&] {
    return homeReady() && walk.seen("selectedProtocolName", group.toUpper());
  }));
  // The language sheet from the drawer's settings; the change measured from its choice.
  walk.click("appScaffoldDrawerButton");
  walk.click("drawerRow_settings");
  walk.click("settingsLanguageRow");
  walk.waitUntil([&] { return walk.seen("language_en").has_value(); }, "no language sheet");
  steps.push_back(walk.measure(
      "language change", [&] { walk.click("language_en"); },
      [&] { return !walk.listed("languageSheet"); }));
  walk.click("appScaffoldBack");
  walk.waitUntil([&] { return walk.seen("drawerRow_logout") || walk.seen("connectButton"); },
                 "neither the drawer nor home after the settings");
  if (!walk.seen("drawerRow_logout")) walk.click("appScaffoldDrawerButton");
  walk.click("drawerRow_logout");
  walk.waitUntil([&] { return walk.seen("dialogPositiveButton").has_value(); },
                 "no question before sign-out");
  steps.push_back(walk.measure(
      "sign-out", [&] { walk.click("dialogPositiveButton"); },
      [&] { return walk.seen("signInUsername") && !walk.listed("loadingOverlay"); }));
  // What the program lets go of later: until its resident memory has not moved by 1 MB for 10 s.
  {
    QElapsedTimer t, still;
    t.start();
    still.start();
    double last = memoryOf(walk.pid()).rssMb;
    double lastChangeMs = 0;
    while (still.elapsed() < 10000 && t.elapsed() < 90000) {
      QThread::msleep(100);
      const double now = memoryOf(walk.pid()).rssMb;
      if (std::abs(now - last) >= 1) {
        last = now;
        lastChangeMs = msSince(t);
        still.restart();
      }
    }
    StepResult settled = steps.back();
    settled.step = "signed out, settled";
    settled.memory = memoryOf(walk.pid());
    settled.gaps = {};
    settled.wrote.clear();
    settled.ms = lastChangeMs;
    std::printf("  signed out: resident %.1f MB at rest, %.1f MB once settled, %.0f ms later\n",
                steps.back().memory.rssMb, settled.memory.rssMb, lastChangeMs);
    steps.push_back(settled);
  }
  if (const QString hold = walk.holdFile(); !hold.isEmpty()) {
    QFile(hold).open(QIODevice::WriteOnly);
    std::printf("  holding the signed-out program (pid %lld) until %s is removed\n",
                static_cast<long long>(walk.pid()), qPrintable(hold));
    std::fflush(stdout);
    walk.waitUntil([&] { return !QFile::exists(hold); }, "the hold was not let go", 3600);
  }
  walk.stopProgram();
  return steps;
}

// The heap the account's dashboard takes once read into its model, in MB.
double modelMb(const QByteArray& dashboard) {
  malloc_trim(0);
  const auto heap = [] {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1e6;
  };
  const double before = heap();
  app::ModelReading reading;
  app::Json parsed = app::json::parse(dashboard.toStdString());
  auto data = std::make_unique<app::Data>(app::Data::fromJson(parsed, reading));
  parsed = app::Json();
  const double after = heap();
  if (!data->services || data->services->empty()) throw Failed("the dashboard is not read");
  return after - before;
}

void printTable(const std::vector<StepResult>& demo, const std::vector<StepResult>& large) {
  std::printf("\n%-34s | %-44s | %-44s\n", "step", "demo: gap ms (own/cpu-wait/sleep) RSS/HWM MB",
              "large: gap ms (own/cpu-wait/sleep) RSS/HWM MB");
  const auto cell = [](const StepResult& r) {
    char out[128];
    std::snprintf(out, sizeof out, "%6.1f (%5.1f/%5.1f/%5.1f) %5.1f/%5.1f%s", r.gaps.largest.ms,
                  r.gaps.largest.runningMs, r.gaps.largest.waitingMs, r.gaps.largest.sleptMs(),
                  r.memory.rssMb, r.memory.hwmMb, r.gaps.pings ? "" : " no ping");
    return std::string(out);
  };
  for (std::size_t i = 0; i < demo.size() && i < large.size(); ++i) {
    std::string step = large[i].step;
    if (step.rfind("choose the group", 0) == 0) step = "choose the group";
    std::printf("%-34s | %-44s | %-44s load %s\n", step.c_str(), cell(demo[i]).c_str(),
                cell(large[i]).c_str(), large[i].load.c_str());
  }
  std::printf("\nwhat each step stored (the files it changed, demo | large):\n");
  for (std::size_t i = 0; i < demo.size() && i < large.size(); ++i)
    std::printf("  %s: %s | %s\n", large[i].step.c_str(),
                demo[i].wrote.empty() ? "nothing" : demo[i].wrote.c_str(),
                large[i].wrote.empty() ? "nothing" : large[i].wrote.c_str());
}

const char* verdict(bool met) { return met ? "MET" : "NOT MET"; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  // Ended by hand, the run still ends what it started.
  for (int number : {SIGINT, SIGTERM}) std::signal(number, [](int) { interrupted = 1; });
  const bool keep = application.arguments().contains("--keep");
  QTemporaryDir work(QDir::tempPath() + "/orvanta-live-XXXXXX");
  work.setAutoRemove(!keep);
  try {
    int servers = 0;
    const QByteArray large = app::testing::largeDashboardJson("https://127.0.0.1:1", &servers);
    const double largeModelMb = modelMb(large);
    const double demoModelMb = modelMb(app::testing::demoDashboardJson("https://127.0.0.1:1"));
    std::printf(
        "large account: %d servers more, %.1f MB of JSON, its model %.1f MB of heap "
        "(the demo's %.2f MB)\n",
        servers, large.size() / 1e6, largeModelMb, demoModelMb);

    Walk walk(ORVANTA_PROGRAM, TEST_BACKEND, work.path());
    walk.setHold(application.arguments().contains("--hold"));
    if (const auto at = application.arguments().indexOf("--perf");
        at > 0 && at + 1 < application.arguments().size())
      walk.setPerfFolder(application.arguments().at(at + 1));
    walk.startDisplay();
    walk.startBackend();
    const auto demo = walkAccount(walk, work.path() + "/demo-home", "demo", "OpenVPN");
    const auto big = walkAccount(walk, work.path() + "/large-home", "large", "Large");
    printTable(demo, big);

    std::printf("\ntargets at %d servers (load %s):\n", servers, bench::loadAverage().c_str());
    bool allOwn = true, allSleep = true;
    for (const StepResult& r : big) {
      if (r.step == "signed out, settled") continue;
      const bool own = r.gaps.mostRunningMs <= kOwnWorkGoalMs && r.gaps.pings > 0;
      const bool sleep = r.gaps.mostSleptMs <= kSleepGoalMs && r.gaps.pings > 0;
      allOwn = allOwn && own;
      allSleep = allSleep && sleep;
      if (!own || !sleep)
        std::printf("  %s: most own work in a gap %.1f ms, longest sleep in a gap %.1f ms\n",
                    r.step.c_str(), r.gaps.mostRunningMs, r.gaps.mostSleptMs);
    }
    for (const auto* steps : {&demo, &big}) {
      for (const StepResult& r : *steps)
        if (r.gaps.mostSleptMs > kSleepGoalMs)
          std::printf("  %s, %s: the UI thread slept %.1f ms in: %s\n",
                      steps == &demo ? "demo" : "large", r.step.c_str(), r.gaps.mostSleptMs,
                      r.gaps.sleptIn.empty() ? "(not caught asleep)" : r.gaps.sleptIn.c_str());
    }
    std::printf("  every step <= %.0f ms of own work in a UI gap: %s\n", kOwnWorkGoalMs,
                verdict(allOwn));
    std::printf("  no UI-thread sleep over %.0f ms: %s\n", kSleepGoalMs, verdict(allSleep));
    const auto peak = [](const std::vector<StepResult>& steps) {
      double most = 0;
      for (const StepResult& r : steps) most = std::max(most, r.memory.hwmMb);
      return most;
    };
    const double bound = 2 * (largeModelMb + peak(demo));
    std::printf(
        "  peak memory %.1f MB within 2 x (model %.1f MB + the demo's peak %.1f MB) = "
        "%.1f MB: %s\n",
        peak(big), largeModelMb, peak(demo), bound, verdict(peak(big) <= bound));
    // Once settled; the figure at the sign-out's rest is in the table's step before.
    const double afterDemo = demo.back().memory.rssMb, afterLarge = big.back().memory.rssMb;
    std::printf(
        "  resident after sign-out, settled, %.1f MB (%.0f ms after the sign-out's rest) "
        "within the demo's %.1f MB + 10 %% = %.1f MB: %s\n",
        afterLarge, big.back().ms, afterDemo, afterDemo * 1.1,
        verdict(afterLarge <= afterDemo * 1.1));
  } catch (const Failed& failure) {
    std::printf("FAILED: %s (the run's folder: %s)\n", failure.what(), qPrintable(work.path()));
    work.setAutoRemove(false);
    return 1;
  }
  if (keep) std::printf("the run's folder: %s\n", qPrintable(work.path()));
  return 0;
}

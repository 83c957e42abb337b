/*
 * Checks how helper processes are listed and ended and how the proxy is cleared, by running real
 * shell scripts in a temporary folder. Two records are compared: calls.log, written by the
 * scripts, shows what really ran, while the runner's list shows what was asked for, including
 * programs that did not start. A test first writes the scripts it needs, then blocks in
 * QCoro::waitFor until the clean-up coroutine ends, and only then reads the records. The last test
 * feeds text straight to the parser of the listing.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/context.h"
#include "app/logic/cmd/cmd_decision.h"
#include "app/logic/cmd/commands_desktop.h"
#include "app/logic/cmd/desktop_command_services.h"
#include "app/logic/cmd/helper_processes.h"

namespace app {
namespace {

using namespace std::chrono_literals;

// Runs programs for real and notes how each was asked for.
class RecordingRunner : public ProcessRunner {
 public:
  // One request as the code under test made it; an empty timeout means the wait has no limit.
  struct Run {
    QString program;
    QStringList arguments;
    std::optional<std::chrono::milliseconds> timeout;
  };

  QCoro::Task<ProcessOutcome> run(QString program, QStringList arguments,
                                  std::optional<std::chrono::milliseconds> timeout) override {
    // Noted before the start is tried, so a program that fails to start is counted too. Copies are
    // kept because the originals are moved into the real runner below.
    runs.push_back({program, arguments, timeout});
    // A program that cannot start: nothing runs, as when Windows refuses to create it.
    if (static_cast<int>(runs.size()) - 1 == unstartable) return notStarted();
    return real.run(std::move(program), std::move(arguments), timeout);
  }
  // A coroutine of its own, because run() is a plain function that hands back a task from either
  // this one or the real runner.
  static QCoro::Task<ProcessOutcome> notStarted() { co_return ProcessOutcome{}; }

  // Starts the programs. Calling it directly, as the stuck tool's test does, leaves runs
  // untouched.
  QtProcessRunner real;
  // The index of the run that cannot start; none when negative.
  int unstartable = -1;
  std::vector<Run> runs;
};

// Only 4321 and 5678 are to be ended: the name matches in either case, the rows with "unknown" and
// "99x" have no valid id, and the other rows name other programs.
constexpr auto kListing =
    "\r\n"
    "Image Name                     PID Session Name        Session#    Mem Usage\r\n"
    "========================= ======== ================ =========== ============\r\n"
    "System Idle Process              0 Services                   0          8 K\r\n"
    "hev-socks5-tunnel.exe         4321 Console                    1     12,345 K\r\n"
    "explorer.exe                  1000 Console                    1     80,000 K\r\n"
    "HEV-SOCKS5-TUNNEL.EXE         5678 Console                    1      2,000 K\r\n"
    "hev-socks5-tunnel.exe       unknown Console                   1      2,000 K\r\n"
    "hev-socks5-tunnel.exe         99x Console                     1      2,000 K\r\n";

// Shell scripts stand in for tasklist.exe and taskkill.exe in the "system folder" and for
// sysproxy.exe in the "program folder"; each notes its arguments in calls.log.
class DesktopCleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(systemFolder()));
    ASSERT_TRUE(QDir().mkpath(programFolder()));
    auto& services = ctx.get<DesktopCommandServices>();
    // The folders are replaced before any command is built, so lookups lead to the scripts in the
    // temporary folder.
    services.resolver = ProgramResolver(systemFolder(), programFolder());
    // Shared with the services, so a test can still set unstartable beforehand and read runs
    // afterwards.
    services.runner = runner;
  }

  QString systemFolder() const { return dir.path() + "/System32"; }
  QString programFolder() const { return dir.path() + "/Orvanta"; }

  // Writes an executable script that first appends one line to calls.log and then runs the body. A
  // call with /PID 4321 /F is noted as "taskkill.exe [/PID] [4321] [/F]". As the note comes first,
  // a body that fails is still recorded.
  void script(const QString& path, const QString& body) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("#!/bin/sh\nprintf '%s' \"$(basename \"$0\")\" >> '" + dir.path() +
                "/calls.log'\nfor a in \"$@\"; do printf ' [%s]' \"$a\" >> '" + dir.path() +
                "/calls.log'; done\necho >> '" + dir.path() + "/calls.log'\n" + body)
                   .toUtf8());
    // Closed before it is used, so the whole text is on disk; Linux also refuses to execute a file
    // that is still open for writing.
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
  }
  // The listing goes through a file and cat, so its bytes, carriage returns included, reach the
  // output without any shell quoting.
  void tasklist(const std::string& listing) {
    QFile out(dir.path() + "/listing.txt");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(listing.data(), static_cast<qint64>(listing.size()));
    script(systemFolder() + "/tasklist.exe", "cat '" + dir.path() + "/listing.txt'\n");
  }
  void taskkill(const QString& body = "exit 0\n") {
    script(systemFolder() + "/taskkill.exe", body);
  }
  void sysproxy(const QString& body = "exit 0\n") {
    script(programFolder() + "/sysproxy.exe", body);
  }

  // One entry for each script that ran, in the order they ran. A missing log means that none did,
  // and gives an empty list.
  QStringList calls() {
    QFile log(dir.path() + "/calls.log");
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  // Removes the scripts, the listing and the log when the fixture is destroyed, so each test
  // starts with an empty folder.
  QTemporaryDir dir;
  Context ctx;
  std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
};

TEST_F(DesktopCleanup, HelperProcessesAreEndedOneAfterTheOther) {
  tasklist(kListing);
  taskkill();
  QCoro::waitFor(CommandsDesktop(ctx).killing());
  // The order matters as well: the listing comes first, then one taskkill for each id in the order
  // of the rows.
  EXPECT_EQ(calls(), (QStringList{"tasklist.exe", "taskkill.exe [/PID] [4321] [/F]",
                                  "taskkill.exe [/PID] [5678] [/F]"}));
  // Every program by its full path, waited for without a time-out.
  ASSERT_EQ(runner->runs.size(), 3u);
  EXPECT_EQ(runner->runs[0].program, systemFolder() + "/tasklist.exe");
  EXPECT_TRUE(runner->runs[0].arguments.isEmpty());
  EXPECT_EQ(runner->runs[1].program, systemFolder() + "/taskkill.exe");
  EXPECT_FALSE(runner->runs[1].timeout);
}

TEST_F(DesktopCleanup, NoHelperNoTaskkill) {
  tasklist("Image Name   PID\r\nexplorer.exe   1000 Console  1  80,000 K\r\n");
  taskkill();
  QCoro::waitFor(CommandsDesktop(ctx).killing());
  // The listing is read, but no row names the helper, so nothing is asked to end.
  EXPECT_EQ(calls(), QStringList{"tasklist.exe"});
}

TEST_F(DesktopCleanup, AFailingTaskkillDoesNotStopTheNext) {
  tasklist(kListing);
  taskkill("exit 128\n");
  QCoro::waitFor(CommandsDesktop(ctx).killing());
  // One listing and two taskkills: the exit code 128 of the first does not keep the second from
  // running.
  EXPECT_EQ(calls().size(), 3);
}

TEST_F(DesktopCleanup, ATaskkillThatCannotStartDoesNotStopTheNext) {
  tasklist(kListing);
  taskkill();
  // Run 0 is the listing, so index 1 is the taskkill for 4321. It never starts and so leaves no
  // line in calls.log, while the one for 5678 does.
  runner->unstartable = 1;  // the first taskkill
  QCoro::waitFor(CommandsDesktop(ctx).killing());
  EXPECT_EQ(calls(), (QStringList{"tasklist.exe", "taskkill.exe [/PID] [5678] [/F]"}));
}

TEST_F(DesktopCleanup, MissingProgramsAreTolerated) {
  // No tasklist at all.
  taskkill();
  QCoro::waitFor(CommandsDesktop(ctx).killAll());
  EXPECT_TRUE(calls().isEmpty());
  // A listing but no taskkill: the step ends quietly, and the exit goes on.
  QFile::remove(systemFolder() + "/taskkill.exe");
  tasklist(kListing);
  // Unlike killing(), killAll() goes on to the proxy tool, which now exists and has to be reached
  // although no taskkill was found.
  sysproxy();
  QCoro::waitFor(CommandsDesktop(ctx).killAll());
  EXPECT_EQ(calls(), (QStringList{"tasklist.exe", "sysproxy.exe [set] [1 - - -]"}));
}

TEST_F(DesktopCleanup, AMissingProgramFailsWithoutWaitingForTheStartTimeOut) {
  // With an hour to start, only the failure itself can end the wait.
  QtProcessRunner patient(std::chrono::hours(1));
  const ProcessOutcome outcome =
      QCoro::waitFor(patient.run(systemFolder() + "/missing.exe", {}, std::nullopt));
  EXPECT_FALSE(outcome.started);
  // The same runner still starts a program after a failed start.
  EXPECT_TRUE(QCoro::waitFor(patient.run("/bin/true", {}, std::nullopt)).started);
}

TEST_F(DesktopCleanup, WithoutASystemFolderNothingRuns) {
  // The scripts are still written below, so only the resolver's empty system folder can keep them
  // from running. The runner's list is checked rather than the log, so even an attempt would show.
  ctx.get<DesktopCommandServices>().resolver = ProgramResolver("", programFolder());
  tasklist(kListing);
  taskkill();
  QCoro::waitFor(CommandsDesktop(ctx).killing());
  EXPECT_TRUE(runner->runs.empty());
}

TEST_F(DesktopCleanup, ClearProxy) {
  // Not shipped: nothing is started.
  QCoro::waitFor(CommandsDesktop(ctx).clearProxy());
  EXPECT_TRUE(runner->runs.empty());

  sysproxy();
  QCoro::waitFor(CommandsDesktop(ctx).clearProxy());
  EXPECT_EQ(calls(), QStringList{"sysproxy.exe [set] [1 - - -]"});
  ASSERT_EQ(runner->runs.size(), 1u);
  EXPECT_EQ(runner->runs[0].program, programFolder() + "/sysproxy.exe");
  // The limit in force when a test leaves proxyTimeout alone.
  EXPECT_EQ(runner->runs[0].timeout, std::chrono::milliseconds(10s));
}

TEST_F(DesktopCleanup, AStuckProxyToolIsKilledAtItsTimeOut) {
  // With exec, sleep takes the place of the shell, so killing the started process ends the sleep
  // itself and not just a shell around it.
  sysproxy("exec sleep 60\n");
  ctx.get<DesktopCommandServices>().proxyTimeout = 100ms;
  // Goes past the recording, so that the single run expected below can only come from
  // clearProxy().
  const ProcessOutcome outcome =
      QCoro::waitFor(runner->real.run(programFolder() + "/sysproxy.exe", {}, 100ms));
  EXPECT_TRUE(outcome.started);
  EXPECT_FALSE(outcome.finished);
  // The exit clean-up itself comes back too, having run the tool with that time-out. (What the
  // stuck script records before it is killed depends on the machine's load, so it is not read.)
  QCoro::waitFor(CommandsDesktop(ctx).clearProxy());
  ASSERT_EQ(runner->runs.size(), 1u);
  EXPECT_EQ(runner->runs[0].timeout, std::chrono::milliseconds(100ms));
}

TEST_F(DesktopCleanup, StartAndExitSteps) {
  tasklist(kListing);
  taskkill();
  sysproxy();
  QCoro::waitFor(CmdDecision(ctx).killXrayDesktop());
  EXPECT_EQ(calls(), (QStringList{"tasklist.exe", "taskkill.exe [/PID] [4321] [/F]",
                                  "taskkill.exe [/PID] [5678] [/F]"}));
  // Starts a fresh log, so the second comparison holds only the exit steps.
  QFile::remove(dir.path() + "/calls.log");
  QCoro::waitFor(CmdDecision(ctx).killXray());
  QCoro::waitFor(CommandsDesktop(ctx).killAll());
  // killAll() accounts for all four lines: listing, two taskkills, proxy. So killXray() starts
  // none of these programs here.
  EXPECT_EQ(calls(),
            (QStringList{"tasklist.exe", "taskkill.exe [/PID] [4321] [/F]",
                         "taskkill.exe [/PID] [5678] [/F]", "sysproxy.exe [set] [1 - - -]"}));
}

TEST(HelperProcesses, WhichLinesGiveAnId) {
  // A line gives an id when its first word contains the helper's name, in either case, and the
  // second is all digits with white space after it. Leading spaces or a word before the number
  // rule the line out, and several lines give their ids in order.
  const std::vector<std::pair<QString, QStringList>> cases = {
      {"hev-socks5-tunnel.exe 12 Console", {"12"}},
      {"HEV-SOCKS5-TUNNEL.EXE\t34\tServices", {"34"}},
      {"x-hev-socks5-tunnel-y.exe 56 Console", {"56"}},
      {"hev-socks5-tunnel.exe 78", {}},  // nothing after the digits
      {"hev-socks5-tunnel.exe 78x Console", {}},
      {"hev-socks5-tunnel.exe Console 78 ", {}},
      {"  hev-socks5-tunnel.exe 9 Console", {}},
      {"explorer.exe 11 Console", {}},
      {"hev-socks5-tunnel.exe 1 a\nhev-socks5-tunnel.exe 2 b\r\n", {"1", "2"}},
  };
  for (const auto& [output, ids] : cases)
    EXPECT_EQ(helperProcessIds(output), ids) << output.toStdString();
}

}  // namespace
}  // namespace app

// The UI thread's share of storage work with a large account (a 35 MB dashboard, some 70 MB of
// stored text): storing the chosen group (the account's one group, every server in it), then,
// with that group stored as a user has it, storage start, the selection's start and the cached
// dashboard applied, the first setting change after a restart, new keys, and sign-out after a
// restart. Each step's UI gap is the time the calling thread spends in it. Run by hand; it
// prints its figures.
#include <malloc.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/utils/worker.h"
#include "app/data/models/json_access.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/shared_store_models.h"
#include "app/data/storage/storage_keys.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/controller_registration.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "tests/app/data/storage/storage_fixture.h"
#include "tests/benchmarks/gap_meter.h"
#include "tests/benchmarks/large_account.h"

namespace {

constexpr double kGoalMs = 50;

double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// The heap in use, in MB: small blocks and the large ones malloc maps on their own.
double heapMb() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / 1e6;
}

void report(const char* step, const std::vector<double>& gaps) {
  const double largest = *std::max_element(gaps.begin(), gaps.end());
  std::printf("%s: largest UI gap %.1f ms over %zu runs (goal %.0f ms)%s\n", step, largest,
              gaps.size(), kGoalMs, largest <= kGoalMs ? "" : "  NOT MET");
}

// The largest gap of a 5 ms timer on this thread while `begin` runs and until `done` holds.
bench::GapMeter::Gap largestGapOf(const std::function<void()>& begin,
                                  const std::function<bool()>& done) {
  bench::GapMeter meter(5);
  meter.start();
  begin();
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return meter.stop();
}

// The largest of the runs' gaps, and how the UI thread spent it: a loaded machine makes it wait
// for a CPU, which is no work of ours.
void report(const char* step, const std::vector<bench::GapMeter::Gap>& gaps) {
  const bench::GapMeter::Gap largest = *std::max_element(
      gaps.begin(), gaps.end(), [](const auto& a, const auto& b) { return a.ms < b.ms; });
  std::printf(
      "%s: largest UI gap %.1f ms over %zu runs (goal %.0f ms)%s; the UI thread ran %.1f ms of "
      "it%s, waited %.1f ms for a CPU (load %s)\n",
      step, largest.ms, gaps.size(), kGoalMs, largest.ms <= kGoalMs ? "" : "  NOT MET",
      largest.runningMs, largest.runningMs <= kGoalMs ? "" : "  NOT MET", largest.waitingMs,
      bench::loadAverage().c_str());
}

// The account's one group chosen and stored, the earlier way (written out and encrypted on this
// thread) and as the selection stores it (on the Worker, only the store's change here). It stays
// stored, as it does for a user who chose it. Returns its stored JSON text.
std::string chooseGroup(app::Context& ctx, const QByteArray& dashboard) {
  app::ModelReading reading;
  const app::Data read = app::Data::fromJson(app::json::parse(dashboard.toStdString()), reading);
  if (!read.services || read.services->empty()) {
    std::printf("the account holds no group\n");
    return {};
  }
  const auto group = std::make_shared<const app::Protocols>(read.services->front());
  std::vector<double> here;
  std::vector<bench::GapMeter::Gap> onWorker;
  for (int run = 0; run < 3; ++run) {
    ctx.get<app::SharedStore>().remove(app::storage_keys::kSelectedProtocol);
    QElapsedTimer t;
    t.start();
    app::setSelectedProtocol(ctx, *group);
    here.push_back(msSince(t));
    ctx.get<app::SharedStore>().remove(app::storage_keys::kSelectedProtocol);
    std::optional<bool> stored;
    QObject owner;
    onWorker.push_back(largestGapOf(
        [&] {
          app::storeSelectedProtocol(ctx, owner, group, [&stored](bool done) { stored = done; });
        },
        [&] { return stored.has_value(); }));
    if (!*stored) std::printf("the chosen group was not stored: figures not valid\n");
  }
  std::printf(
      "the chosen group, %.1f MB stored:\n",
      ctx.get<app::SharedStore>().get(app::storage_keys::kSelectedProtocol, "").size() / 1e6);
  report("  stored on the UI thread (before)", here);
  report("  stored through the Worker", onWorker);
  return app::json::dump(group->toJson());
}

// A start of the selection and the account as the program makes it: the stored group, then the
// cached dashboard read and applied, the selection restored from it. Returns the largest UI gap
// until the cached dashboard is applied and the Worker has let go of what it freed.
bench::GapMeter::Gap startSelection(app::Context& ctx) {
  auto& account = ctx.get<app::AccountController>();
  app::followAccount(ctx, account);
  auto& selection = ctx.get<app::ServerSelectionController>();
  const bench::GapMeter::Gap gap = largestGapOf(
      [&] {
        selection.onInit();
        account.onInit();
      },
      [&] { return !account.readingCachedDashboard() && ctx.get<app::Worker>().idle(); });
  if (!account.loginRp() || !selection.selectedProtocol())
    std::printf("the cached dashboard or the stored group was not restored: figures not valid\n");
  return gap;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  int servers = 0;
  const QByteArray dashboard = bench::dashboardOf(35'000'000, &servers);
  // Stored as the program stores a dashboard.
  const std::string stored = "{\"data\":" + dashboard.toStdString() + "}";
  app::test::StorageFixture storage;
  storage.start();
  storage.store().setEncrypted(app::storage_keys::kLoginRp, stored);
  storage.store().setEncryptedToken("token");
  storage.store().setLanguage("en");
  if (!storage.storage().prefs().flush()) {
    std::printf("the dashboard was not stored\n");
    return 1;
  }
  const double storedMb = storage.store().get(app::storage_keys::kLoginRp, "").size() / 1e6;
  std::printf("dashboard: %.1f MB of JSON, %d servers, %.1f MB stored\n", dashboard.size() / 1e6,
              servers, storedMb);

  const std::string group = chooseGroup(*storage.ctx, dashboard);
  if (group.empty() || !storage.storage().prefs().flush()) return 1;

  constexpr int kRuns = 3;
  std::vector<bench::GapMeter::Gap> start, selectionStart;
  std::vector<double> firstChange, newKeys, signOut;
  for (int run = 0; run < kRuns; ++run) {
    // Storage start on the file the last run left, which holds the dashboard: the time this
    // thread spends in it, the reading on the worker excluded.
    storage.ctx.reset();
    storage.ctx = std::make_unique<app::Context>();
    QCoro::Task<> opening;
    start.push_back(
        largestGapOf([&] { opening = storage.storage().initInBackground(storage.paths); },
                     [&] { return storage.storage().initialized(); }));
    QCoro::waitFor(std::move(opening));
    QElapsedTimer t;
    if (!storage.store().getShared(app::storage_keys::kLoginRp) ||
        !storage.store().getShared(app::storage_keys::kSelectedProtocol)) {
      std::printf("the dashboard or the chosen group was not read back\n");
      return 1;
    }
    selectionStart.push_back(startSelection(*storage.ctx));
    // The first setting change of the session.
    t.restart();
    storage.store().setLanguage(run % 2 ? "en" : "fa");
    firstChange.push_back(msSince(t));
    // New keys, past several points where the document grows.
    double largest = 0;
    for (int i = 0; i < 40; ++i) {
      t.restart();
      storage.store().set("benchKey" + std::to_string(run) + "." + std::to_string(i), "1");
      largest = std::max(largest, msSince(t));
    }
    newKeys.push_back(largest);
    storage.storage().prefs().flush();
    // Sign-out as the first write of a session.
    storage.restart();
    t.restart();
    storage.store().clearCache();
    signOut.push_back(msSince(t));
    storage.storage().prefs().flush();
    // The dashboard and the chosen group again for the next run.
    storage.store().setEncrypted(app::storage_keys::kLoginRp, stored);
    storage.store().setEncrypted(app::storage_keys::kSelectedProtocol, group);
    storage.storage().prefs().flush();
  }
  // Memory: the heap in use with the dashboard stored, and once a sign-out removed it and the
  // writer let go of its texts.
  storage.restart();
  const double withDashboard = heapMb();
  storage.store().clearCache();
  storage.storage().prefs().flush();
  malloc_trim(0);
  const double afterSignOut = heapMb();
  std::printf(
      "heap in use: %.1f MB with the stored dashboard open, %.1f MB after sign-out "
      "(%.1f MB of stored text)\n",
      withDashboard, afterSignOut, storedMb);
  report("storage start", start);
  report("the selection's start with the chosen group stored, the cached dashboard applied",
         selectionStart);
  report("first setting change after a restart", firstChange);
  report("a new key", newKeys);
  report("sign-out after a restart", signOut);
  return 0;
}

// The real client and store against a loopback HTTPS server on a thread of its own, with a
// 10 ms timer on the UI thread: the largest gap between its ticks while the transport takes in
// the dashboard's answer alone, and while a 35 MB dashboard is read and stored; how long a 17.8 MB
// notification list holds up a dashboard read; and a sign-in while the configuration host
// answers 71.5 MB. Run by hand; it prints its figures.
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/core/config/api_environment.h"
#include "app/core/config/key_provider.h"
#include "app/core/config/net_timing.h"
#include "app/core/utils/util_services.h"
#include "app/data/models/json_access.h"
#include "app/data/network/api_ports.h"
#include "app/data/network/api_session.h"
#include "app/data/network/app_service.h"
#include "app/data/network/http_transport.h"
#include "app/data/network/remote_config.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/shared_store_models.h"
#include "app/data/storage/storage_keys.h"
#include "app/data/storage/stored_value_cipher.h"
#include "tests/app/data/network/payload_sealing.h"
#include "tests/app/data/storage/storage_fixture.h"
#include "tests/benchmarks/gap_meter.h"
#include "tests/benchmarks/large_account.h"
#include "tests/fixtures/test_backend/test_backend.h"

namespace {

using namespace std::chrono_literals;
using app::testing::CannedAnswer;
using app::testing::TestBackend;
using bench::dashboardOf;

const app::PayloadKey kKey{"OrvantaTestPayloadKey0123456789!", "OrvantaTestIV123"};

struct QuietController : app::MainControllerPort {
  bool isVpnConnected() override { return false; }
  void toggleVpn() override {}
  void goForceToRestrictDevice(const app::OverflowDevices&) override {}
  void notifyListeners() override {}
};
struct QuietRebuild : app::AppRebuildPort {
  void forceAppRebuild() override {}
};

QByteArray notificationsOf(std::size_t bytes) {
  std::string text = R"({"notifications":[)";
  for (int n = 0; text.size() < bytes; ++n)
    text += (n ? "," : "") + std::string(R"({"id":"n)") + std::to_string(n) +
            R"(","title":"Notice","body":"A notice of the service, long enough to be real.",)"
            R"("is_read":false})";
  return QByteArray::fromStdString(text + "]}");
}

template <class T>
T await(QCoro::Task<T> task) {
  return QCoro::waitFor(std::move(task));
}

double msSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

QCoro::Task<bool> readAndStore(app::Context& ctx) {
  QCoro::Task<app::LoginRp> fetching = ctx.get<app::AppService>().fetchDashboard();
  app::LoginRp dashboard = co_await std::move(fetching);
  if (dashboard.error) co_return false;
  QCoro::Task<bool> storing = app::storeDashboard(ctx, std::move(dashboard));
  co_return co_await std::move(storing);
}

QCoro::Task<double> dashboardAfter(app::Context& ctx, bool notificationsFirst) {
  QElapsedTimer t;
  t.start();
  if (notificationsFirst) {
    // Asked first, as a sign-in does; its answer is not awaited here.
    QCoro::Task<app::NotificationListRp> list = ctx.get<app::AppService>().getAllNotifications();
    QCoro::Task<app::LoginRp> fetching = ctx.get<app::AppService>().fetchDashboard();
    co_await std::move(fetching);
    const double ms = msSince(t);
    co_await std::move(list);
    co_return ms;
  }
  QCoro::Task<app::LoginRp> fetching = ctx.get<app::AppService>().fetchDashboard();
  co_await std::move(fetching);
  co_return msSince(t);
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool holdsDashboard(const QByteArray& file) {
  const std::string member = "\"prefs." + std::string(app::storage_keys::kLoginRp) + "\":\"";
  return file.contains(QByteArray::fromStdString(member));
}

// The store's work done directly: the dashboard's JSON text, encrypted with the general key
// pair, written as the file's one member.
bool writeFloor(const app::LoginRp& dashboard, const QString& path) {
  const app::KeyProvider keys;
  const std::string text = app::json::dump(dashboard.toJson());
  const std::optional<std::string> hex =
      app::stored_value_cipher::encrypt(text, keys.ENCRYPT_KEY(), keys.ENCRYPT_KEY_IV());
  if (!hex) return false;
  const std::string name = "{\"prefs." + std::string(app::storage_keys::kLoginRp) + "\":\"";
  QSaveFile floor(path);
  return floor.open(QIODevice::WriteOnly) &&
         floor.write(name.data(), static_cast<qint64>(name.size())) ==
             static_cast<qint64>(name.size()) &&
         floor.write(hex->data(), static_cast<qint64>(hex->size())) ==
             static_cast<qint64>(hex->size()) &&
         floor.write("\"}", 2) == 2 && floor.commit();  // flush, fsync and rename
}

bench::GapMeter::Gap largestOf(const std::vector<bench::GapMeter::Gap>& gaps) {
  return *std::max_element(
      gaps.begin(), gaps.end(),
      [](const bench::GapMeter::Gap& a, const bench::GapMeter::Gap& b) { return a.ms < b.ms; });
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);

  // The server on a thread of its own, as a real one is elsewhere.
  QThread serverThread;
  serverThread.start();
  auto* backend = new TestBackend;
  backend->moveToThread(&serverThread);
  quint16 port = 0;
  QMetaObject::invokeMethod(
      backend, [&] { port = backend->start(); }, Qt::BlockingQueuedConnection);
  if (port == 0) {
    serverThread.quit();
    serverThread.wait();
    return 1;
  }
  int servers = 0;
  const QByteArray dashboard = dashboardOf(35'000'000, &servers);
  const QByteArray dashboardBody =
      R"({"data":")" + app::test::sealPayload(dashboard, kKey.key.toUtf8(), kKey.iv.toUtf8()) +
      R"("})";
  const QByteArray notifications = notificationsOf(17'800'000);
  QByteArray random(45'000'000, Qt::Uninitialized);
  QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
  const QByteArray randomBody = R"({"data":")" + random.toBase64() + R"("})";
  const QByteArray config(71'500'000, 'A');
  QMetaObject::invokeMethod(
      backend,
      [&] {
        backend->answer("/api/client/dashboard", CannedAnswer::json(200, dashboardBody));
        backend->answer("/api/client/login", CannedAnswer::json(200, dashboardBody));
        backend->answer("/api/client/random", CannedAnswer::json(200, randomBody));
        backend->answer("/api/client/notifications", CannedAnswer::json(200, notifications));
        backend->answer("/api/client/app-updates", CannedAnswer::json(200, "{}"));
        backend->answer(TestBackend::kForceConfigPath, CannedAnswer::text(200, config));
      },
      Qt::BlockingQueuedConnection);

  app::test::StorageFixture storage;
  storage.start();
  app::Context& ctx = *storage.ctx;
  ctx.put(std::make_unique<app::TrustedAuthorities>(
      app::TrustedAuthorities{{{backend->authority().caCertificate()}}}));
  ctx.put(std::make_unique<app::PayloadKeySource>(app::PayloadKeySource{[] { return kKey; }}));
  auto& environment = ctx.get<app::ApiEnvironment>();
  const QString host = backend->hostAndPort();
  environment.baseUrls = {{host, {}}, {host, {}}, {host, {}}};
  environment.apiPathSegment = "api";
  environment.configHost = backend->origin();
  environment.currentAppVersion = "2.7.3";
  auto& services = ctx.get<app::UtilServices>();
  services.translate = [](std::string_view key) { return std::string(key); };
  services.windowsProductName = [] { return std::optional<std::string>("Windows 10 Pro"); };
  ctx.put<app::MainControllerPort>(std::make_unique<QuietController>());
  ctx.put<app::AppRebuildPort>(std::make_unique<QuietRebuild>());
  ctx.get<app::NetTiming>().downloadRetries = 0;  // one attempt per measurement

  std::printf("dashboard: %.1f MB of JSON, %d servers, answer body %.1f MB\n",
              dashboard.size() / 1e6, servers, dashboardBody.size() / 1e6);

  // 1. The largest UI gap while the dashboard is read and stored, after one small request (the
  // program has made its configuration requests before any sign-in: TLS is set up).
  bench::GapMeter gaps(10);
  gaps.start();
  await(ctx.get<app::AppService>().appUpdate({"WINDOWS", app::Json("2.7.3")}));
  std::printf("  first request (TLS set up): largest UI gap %.1f ms\n", gaps.stopMs());
  // 0. The transport alone: a 60 MB answer that does not compress (a dashboard of random ids
  // sealed) taken in and handed over whole.
  {
    auto transport =
        std::make_shared<app::HttpTransport>(app::TlsTrust{{backend->authority().caCertificate()}});
    std::vector<bench::GapMeter::Gap> taken;
    bool whole = true;
    for (int run = 0; run < 3; ++run) {
      app::HttpRequest request;
      request.url = QUrl("https://" + host + "/api/client/random");
      gaps.start();
      const app::HttpResponse response = await(app::sendHttp(transport, std::move(request)));
      taken.push_back(gaps.stop());
      whole &= response.status == 200 && response.body == randomBody;
    }
    const bench::GapMeter::Gap gap = largestOf(taken);
    std::printf(
        "  the transport takes in the %.1f MB answer (%s): largest UI gap %.1f ms; the UI "
        "thread's own work %.1f ms (goal 50 ms)%s, waited %.1f ms for a CPU (load %s)\n",
        randomBody.size() / 1e6, whole ? "whole" : "NOT WHOLE", gap.ms, gap.runningMs,
        gap.runningMs <= 50 ? "" : "  NOT MET", gap.waitingMs, bench::loadAverage().c_str());
  }
  std::vector<bench::GapMeter::Gap> largest;
  double storeMs = 0;
  auto& prefs = ctx.get<app::LocalStorageProvider>().prefs();
  const QString file = storage.paths.preferencesFile;
  bool everyRoundStored = true;
  for (int run = 0; run < 3; ++run) {
    const QByteArray before = fileBytes(file);
    gaps.start();
    QElapsedTimer t;
    t.start();
    const bool stored = await(readAndStore(ctx));
    const double took = msSince(t);
    largest.push_back(gaps.stop());
    prefs.flush();
    // Each round must really write the dashboard: the file holds it now and did not before.
    const QByteArray after = fileBytes(file);
    const bool written = stored && after != before && holdsDashboard(after);
    everyRoundStored &= written;
    ctx.get<app::SharedStore>().remove(app::storage_keys::kLoginRp);  // the next run stores anew
    prefs.flush();
    const bench::GapMeter::Gap& gap = largest.back();
    std::printf(
        "  read and stored in %.0f ms (%s); largest UI gap %.1f ms: the UI thread ran %.1f ms, "
        "waited %.1f ms for a CPU, slept %.1f ms\n",
        took, written ? "stored, file changed" : "NOT STORED", gap.ms, gap.runningMs, gap.waitingMs,
        gap.sleptMs());
  }
  // The store alone, against its floor: the same work done directly on this thread, the JSON
  // dump, the encryption of its text, its hex written as the file's one member, fsync and
  // rename.
  {
    app::LoginRp read = await(ctx.get<app::AppService>().fetchDashboard());
    auto shared = std::make_shared<const app::LoginRp>(read);
    const QByteArray before = fileBytes(file);
    QElapsedTimer t;
    t.start();
    const bool stored = await(app::storeDashboard(ctx, std::move(shared)));
    prefs.flush();
    storeMs = msSince(t);
    const QByteArray bytes = fileBytes(file);
    const bool written = stored && bytes != before && holdsDashboard(bytes);
    everyRoundStored &= written;
    t.restart();
    const bool floorWritten = writeFloor(read, file + ".floor");
    const double floorMs = msSince(t);
    std::printf(
        "store of the dashboard (%.1f MB file, %s): %.0f ms; floor (dump + encrypt + write + "
        "fsync + rename, %s): %.0f ms; ratio %.2fx\n",
        bytes.size() / 1e6, written ? "file changed" : "NOT STORED", storeMs,
        floorWritten ? "written" : "NOT WRITTEN", floorMs, storeMs / floorMs);
  }
  // The same dashboard again, as the server list's refresh brings it: nothing changed, nothing
  // is written.
  {
    std::vector<bench::GapMeter::Gap> again;
    for (int run = 0; run < 3; ++run) {
      const QByteArray before = fileBytes(file);
      gaps.start();
      await(readAndStore(ctx));
      again.push_back(gaps.stop());
      prefs.flush();
      everyRoundStored &= fileBytes(file) == before;
    }
    const bench::GapMeter::Gap gap = largestOf(again);
    std::printf(
        "the same dashboard fetched and stored again: largest UI gap %.1f ms; the UI thread's own "
        "work %.1f ms (goal 50 ms)%s, waited %.1f ms for a CPU (load %s)\n",
        gap.ms, gap.runningMs, gap.runningMs <= 50 ? "" : "  NOT MET", gap.waitingMs,
        bench::loadAverage().c_str());
  }
  if (!everyRoundStored) std::printf("a round did not store the dashboard: figures not valid\n");
  const bench::GapMeter::Gap gap = *std::max_element(
      largest.begin(), largest.end(),
      [](const bench::GapMeter::Gap& a, const bench::GapMeter::Gap& b) { return a.ms < b.ms; });
  std::printf(
      "largest UI gap while a %.0f MB dashboard is read and stored: %.1f ms (goal 50 ms)%s\n",
      dashboard.size() / 1e6, gap.ms, gap.ms <= 50 ? "" : "  NOT MET");
  // A gap the UI thread spent waiting for a CPU is the machine's load, not the program's work.
  std::printf(
      "  of which the UI thread's own work: %.1f ms (goal 50 ms)%s; waiting for a CPU: "
      "%.1f ms; load average %s\n",
      gap.runningMs, gap.runningMs <= 50 ? "" : "  NOT MET", gap.waitingMs,
      bench::loadAverage().c_str());

  // 2. A dashboard read alone, and right after a notification list was asked for.
  std::vector<double> alone, after, listCost;
  for (int run = 0; run < 3; ++run) {
    alone.push_back(await(dashboardAfter(ctx, false)));
    QElapsedTimer t;
    t.start();
    await(ctx.get<app::AppService>().getAllNotifications());
    listCost.push_back(msSince(t));
    after.push_back(await(dashboardAfter(ctx, true)));
  }
  const double delay = std::max(0.0, median(after) - median(alone));
  std::printf(
      "dashboard read %.0f ms alone, %.0f ms after a %.1f MB notification list was asked for: "
      "delay %.0f ms (goal: within the list's own cost, %.0f ms)%s\n",
      median(alone), median(after), notifications.size() / 1e6, delay, median(listCost),
      delay <= median(listCost) ? "" : "  NOT MET");

  // 3. A sign-in alone, and while the configuration host answers 71.5 MB.
  std::vector<double> signIn, signInWithConfig;
  for (int run = 0; run < 3; ++run) {
    QElapsedTimer t;
    t.start();
    await(ctx.get<app::AppService>().login({"demo", "demo"}));
    signIn.push_back(msSince(t));
    QCoro::Task<> config = ctx.get<app::RemoteConfig>().provideForceConfig();
    t.restart();
    await(ctx.get<app::AppService>().login({"demo", "demo"}));
    signInWithConfig.push_back(msSince(t));
    QCoro::waitFor(std::move(config));
  }
  std::printf(
      "sign-in %.0f ms alone, %.0f ms while the configuration host answers %.1f MB "
      "(emergency configuration kept: %s)\n",
      median(signIn), median(signInWithConfig), config.size() / 1e6,
      ctx.get<app::ApiSession>().forceConfig.isEmpty() ? "no, over its bound" : "yes");

  storage.ctx.reset();
  QMetaObject::invokeMethod(
      backend, [&] { delete backend; }, Qt::BlockingQueuedConnection);
  serverThread.quit();
  serverThread.wait();
  return 0;
}

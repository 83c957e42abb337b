#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QFileInfo>
#include <functional>
#include <future>

#include "app/core/config/key_provider.h"
#include "app/core/utils/json_limits.h"
#include "app/core/utils/worker.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/storage/read_effects.h"
#include "app/data/storage/shared_store_models.h"
#include "app/data/storage/storage_keys.h"
#include "tests/app/data/models/recording_env.h"
#include "tests/app/data/storage/storage_fixture.h"

namespace app {
namespace {

class StoredModels : public ::testing::Test {
 protected:
  void SetUp() override { fixture.start(); }
  Context& context() { return *fixture.ctx; }
  SharedStore& store() { return fixture.store(); }

  test::StorageFixture fixture;
};

TEST_F(StoredModels, DashboardRoundTripIsByteIdentical) {
  testing::RecordingEnv r;
  LoginRp read;
  read.data = Data::fromJson(json::parse(testing::readDataFile("dashboard.json")), r.env);
  const std::string written = json::dump(read.toJson());

  ASSERT_TRUE(setDashboard(context(), read));
  const std::string stored = store().get(storage_keys::kLoginRp, "");
  EXPECT_EQ(stored.find_first_not_of("0123456789abcdef"), std::string::npos);  // cipher text
  EXPECT_EQ(stored.size() % 32, 0u);

  fixture.restart();
  auto back = getDashboard(context());
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->error);
  EXPECT_EQ(json::dump(back->toJson()), written);
  // Reading the stored copy repeats the side effects through the store.
  EXPECT_EQ(store().getAppName(), "Orvanta Pro");
  EXPECT_EQ(store().getSendTrafficTime(), 30);
  EXPECT_EQ(context().get<DashboardValues>().v2rayPingTestLink,
            "https://ping-test.example.test/generate_204");
}

// The start's read of the stored dashboard runs on the Worker: it reads the same every time and
// changes nothing until the caller makes what it noted.
TEST_F(StoredModels, AStoredDashboardReadsTheSameTwiceAndTouchesNothing) {
  testing::RecordingEnv r;
  LoginRp read;
  read.data = Data::fromJson(json::parse(testing::readDataFile("dashboard.json")), r.env);
  ASSERT_TRUE(setDashboard(context(), read));
  auto& crash = static_cast<testing::RecordingCrashReporter&>(
      context().put<CrashReporterUser>(std::make_unique<testing::RecordingCrashReporter>()));
  std::vector<std::string> preCached;
  context().get<ImagePreCache>().preCache = [&](const std::string& url) {
    preCached.push_back(url);
  };
  const std::string hex = store().get(storage_keys::kLoginRp, "");
  const KeyProvider keys;
  const StoredDashboardRead first =
      readStoredDashboardText(hex, false, keys.ENCRYPT_KEY(), keys.ENCRYPT_KEY_IV());
  const StoredDashboardRead second =
      readStoredDashboardText(hex, false, keys.ENCRYPT_KEY(), keys.ENCRYPT_KEY_IV());
  ASSERT_TRUE(first.dashboard && second.dashboard);
  EXPECT_EQ(json::dump(first.dashboard->toJson()), json::dump(second.dashboard->toJson()));
  EXPECT_EQ(json::dump(first.dashboard->toJson()), json::dump(read.toJson()));
  EXPECT_TRUE(first.effects == second.effects);
  EXPECT_EQ(first.effects.crashUsers.size(), 1u);
  EXPECT_FALSE(store().get(storage_keys::kAppName));
  EXPECT_FALSE(context().get<DashboardValues>().usernameEmpty);
  EXPECT_TRUE(crash.users.empty());
  EXPECT_TRUE(preCached.empty());

  applyReadEffects(context(), first.effects);
  EXPECT_EQ(store().getAppName(), "Orvanta Pro");
  EXPECT_EQ(store().getSendTrafficTime(), 30);
  EXPECT_TRUE(context().get<DashboardValues>().usernameEmpty);
  EXPECT_EQ(crash.users.size(), 1u);
  EXPECT_EQ(preCached, first.effects.preCacheImages);
  EXPECT_FALSE(preCached.empty());
}

TEST_F(StoredModels, StoringOnTheWorkerWritesTheSameBytes) {
  testing::RecordingEnv r;
  LoginRp read;
  read.data = Data::fromJson(json::parse(testing::readDataFile("dashboard.json")), r.env);
  ASSERT_TRUE(setDashboard(context(), read));
  const std::string stored = store().get(storage_keys::kLoginRp, "");
  ASSERT_TRUE(store().remove(storage_keys::kLoginRp));

  EXPECT_TRUE(QCoro::waitFor(storeDashboard(context(), LoginRp(read))));
  EXPECT_EQ(store().get(storage_keys::kLoginRp, ""), stored);
  fixture.restart();
  auto back = getDashboard(context());
  ASSERT_TRUE(back);
  EXPECT_EQ(json::dump(back->toJson()), json::dump(read.toJson()));
}

// A dashboard that brings the bytes the store holds is told on the worker and not stored again
// (the store's count of changes stays); one that differs is stored, and so is one after a clear.
TEST_F(StoredModels, OnlyAChangedDashboardIsStoredAgain) {
  testing::RecordingEnv r;
  LoginRp read;
  read.data = Data::fromJson(json::parse(testing::readDataFile("dashboard.json")), r.env);
  LoginRp renamed = read;
  renamed.data->v2rayPingTestLink = "https://other.example/ping";
  struct Case {
    const char* name;
    const LoginRp* next;
    bool clearedFirst;
    bool stored;  // whether it counts as a change of the store
  };
  const Case cases[] = {
      {"the same again", &read, false, false},
      {"another ping link", &renamed, false, true},
      {"the same after a clear", &read, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(setDashboard(context(), read));
    if (c.clearedFirst) {
      ASSERT_TRUE(store().remove(storage_keys::kLoginRp));
    }
    const std::uint64_t changes = store().dashboardChanges();
    EXPECT_TRUE(QCoro::waitFor(storeDashboard(context(), LoginRp(*c.next))));
    EXPECT_EQ(store().dashboardChanges() != changes, c.stored);
    fixture.restart();
    auto back = getDashboard(context());
    ASSERT_TRUE(back);
    EXPECT_EQ(json::dump(back->toJson()), json::dump(c.next->toJson()));
  }
}

// The store is prepared on the worker; a clear or another store that lands meanwhile wins, as
// it would have had the store been written at once.
TEST_F(StoredModels, AStoreOvertakenByAClearOrAnotherStoreWritesNothing) {
  testing::RecordingEnv r;
  LoginRp read;
  read.data = Data::fromJson(json::parse(testing::readDataFile("dashboard.json")), r.env);
  LoginRp other;
  other.message = "newer";
  ASSERT_TRUE(setDashboard(context(), other));
  const std::string otherStored = store().get(storage_keys::kLoginRp, "");

  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    std::string left;  // what the key holds afterwards
  };
  const Case cases[] = {
      {"vpn cache cleared", [&] { store().clearVpnCache(); }, ""},
      {"cache cleared", [&] { store().clearCache(true); }, ""},
      {"stored anew", [&] { setDashboard(context(), other); }, otherStored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The worker's one thread is held until the clear or store has landed, so that the store's
    // preparation cannot finish first.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    QCoro::Task<int> holding = context().get<Worker>().run<int>([opened] {
      opened.wait();
      return 0;
    });
    QCoro::Task<bool> storing = storeDashboard(context(), LoginRp(read));
    c.meanwhile();
    gate.set_value();
    EXPECT_FALSE(QCoro::waitFor(std::move(storing)));
    QCoro::waitFor(std::move(holding));
    EXPECT_EQ(store().get(storage_keys::kLoginRp, ""), c.left);
  }
  // With nothing in between it is stored.
  EXPECT_TRUE(QCoro::waitFor(storeDashboard(context(), LoginRp(read))));
  EXPECT_NE(store().get(storage_keys::kLoginRp, ""), otherStored);
}

// The largest dashboard stored is the largest JSON text read back: one over the bound is not
// stored at all (the one stored before stays, and the store says why) and holds up no later
// write; one at the bound survives a restart with the settings beside it. Each dashboard of the
// bound's size is built, stored and read once: under a sanitizer every pass over its text counts.
TEST_F(StoredModels, ADashboardUpToTheBoundSurvivesARestartWithTheSettings) {
  // The shipped dashboard read once; a large one is a copy of it with a longer user name, made
  // in place (the name is the only large value, written once).
  testing::RecordingEnv r;
  LoginRp shipped;
  shipped.data = Data::fromJson(json::parse(testing::readDataFile("dashboard.json")), r.env);
  ASSERT_TRUE(shipped.data && shipped.data->user);
  const auto dashboardWithName = [&shipped](std::size_t letters) {
    LoginRp out = shipped;
    out.data->user->name = std::string(letters, 'n');
    return out;
  };
  // The dashboard's text grows by one byte with each letter of the user's name.
  const std::size_t base = json::dump(dashboardWithName(0).toJson()).size();
  const std::size_t bound = json_limits::kMaxTextBytes;
  ASSERT_TRUE(setDashboard(context(), dashboardWithName(1)));
  const std::string before = store().get(storage_keys::kLoginRp, "");
  store().setLanguage("en");
  store().setEncryptedToken("token-1");

  EXPECT_FALSE(QCoro::waitFor(storeDashboard(context(), dashboardWithName(bound + 1 - base))));
  EXPECT_EQ(store().lastFailure(), StorageFailure::kTooLarge);
  // Compared, not printed: one stored by mistake is over a hundred megabytes of text.
  EXPECT_TRUE(store().get(storage_keys::kLoginRp, "") == before) << "the stored one was replaced";
  store().setLanguage("es");

  EXPECT_TRUE(QCoro::waitFor(storeDashboard(context(), dashboardWithName(bound - base))));
  EXPECT_EQ(store().lastFailure(), StorageFailure::kNone);
  fixture.restart();
  EXPECT_EQ(store().getLanguage(), "es");
  EXPECT_EQ(store().getEncryptedToken(), "token-1");
  EXPECT_FALSE(QFileInfo::exists(fixture.paths.preferencesFile + ".bad"));
  const auto back = getDashboard(context());
  ASSERT_TRUE(back.has_value());
  // Read back whole: every letter of the name, so its text had the bound's size.
  ASSERT_TRUE(back->data && back->data->user && back->data->user->name);
  EXPECT_EQ(back->data->user->name->size(), bound - base);
}

TEST_F(StoredModels, ReadingOnTheWorkerGivesWhatReadingHereGives) {
  testing::RecordingEnv r;
  LoginRp read;
  read.data = Data::fromJson(json::parse(testing::readDataFile("dashboard.json")), r.env);
  EXPECT_FALSE(QCoro::waitFor(readStoredDashboard(context())).dashboard);
  ASSERT_TRUE(setDashboard(context(), read));
  fixture.restart();
  const StoredDashboardRead back = QCoro::waitFor(readStoredDashboard(context()));
  ASSERT_TRUE(back.dashboard);
  EXPECT_EQ(json::dump(back.dashboard->toJson()), json::dump(read.toJson()));
  // The reading noted its effects; the caller makes them, through the store.
  EXPECT_FALSE(store().get(storage_keys::kAppName));
  applyReadEffects(context(), back.effects);
  EXPECT_EQ(store().getAppName(), "Orvanta Pro");
  EXPECT_EQ(store().getSendTrafficTime(), 30);
  store().set(storage_keys::kLoginRp, "zz-not-hex");
  EXPECT_FALSE(QCoro::waitFor(readStoredDashboard(context())).dashboard);
}

TEST_F(StoredModels, MissingOrDamagedValuesReadAsNone) {
  EXPECT_FALSE(getDashboard(context()));
  EXPECT_FALSE(getSelectedVpnService(context()));
  EXPECT_FALSE(getSelectedProtocol(context()));
  EXPECT_FALSE(getInternetProviderType(context()));
  EXPECT_FALSE(getAppColors(context()));

  store().set(storage_keys::kLoginRp, "zz-not-hex");
  EXPECT_FALSE(getDashboard(context()));
  store().set(storage_keys::kAppColors, R"({"button": "#nothex"})");
  EXPECT_FALSE(getAppColors(context()));  // a format error gives none
  store().setEncrypted(storage_keys::kLoginRp,
                       R"({"data": {"Plans": [{"traffic_amount": "ten"}]}})");
  EXPECT_FALSE(getDashboard(context()));
}

TEST_F(StoredModels, WrongKindReachesTheCaller) {
  store().setEncrypted(storage_keys::kSelectedVpnService, R"({"id": 5})");
  EXPECT_THROW(getSelectedVpnService(context()), JsonTypeError);
  store().set(storage_keys::kAppColors, R"({"button": 5})");
  EXPECT_THROW(getAppColors(context()), JsonTypeError);
}

TEST_F(StoredModels, SelectionsRoundTrip) {
  testing::RecordingEnv r;
  Data d = Data::fromJson(json::parse(testing::readDataFile("dashboard.json")), r.env);
  const Protocols& group = d.services->at(0);
  const VpnService& server = group.countries->at(0).servers->at(0);
  const ISP& isp = d.simIsps->at(0);

  ASSERT_TRUE(setSelectedProtocol(context(), group));
  ASSERT_TRUE(setSelectedVpnService(context(), server));
  ASSERT_TRUE(setInternetProviderType(context(), isp));
  ASSERT_TRUE(setAppColors(context(), *d.appColors));
  fixture.restart();

  EXPECT_EQ(json::dump(getSelectedProtocol(context())->toJson()), json::dump(group.toJson()));
  auto storedServer = getSelectedVpnService(context());
  EXPECT_EQ(json::dump(storedServer->toJson()), json::dump(server.toJson()));
  EXPECT_EQ(storedServer->config.coreConfig, server.config.coreConfig);  // rebuilt when read
  EXPECT_EQ(getInternetProviderType(context()), isp);
  EXPECT_EQ(getAppColors(context()), d.appColors);
  EXPECT_EQ(
      store().get(storage_keys::kAppColors, ""),
      R"({"backgroundGradient":"ff1a2b3c,80ffffff","button":"ff1a2b3c","exitButton":"80ffffff",)"
      R"("homeHelpButtonColor":null,"homeCircleProgressIndicator":null})");
}

}  // namespace
}  // namespace app

namespace app {
namespace {

TEST(CrashReporterUserTest, SetAtEveryAccountReadAndClearedThroughTheContext) {
  Context context;
  auto& crash = static_cast<testing::RecordingCrashReporter&>(
      context.put<CrashReporterUser>(std::make_unique<testing::RecordingCrashReporter>()));
  context.get<ImagePreCache>();  // no storage here: the effects below reach no store
  const char* docs[] = {R"({"User": {"id": "1", "username": "a"}})",
                        R"({"User": {"id": "2", "username": "b"}})"};
  for (std::size_t i = 0; i < 2; ++i) {
    ModelReading reading = modelReading(context);
    Data::fromJson(json::parse(docs[i]), reading);
    EXPECT_EQ(crash.users.size(), i) << "set while reading";
    applyReadEffects(context, reading.effects);
  }
  ASSERT_EQ(crash.users.size(), 2u);
  EXPECT_EQ(crash.users[1].first, "2");
  EXPECT_EQ(crash.users[1].second, "b");
  context.find<CrashReporterUser>()->clearUser();  // what sign-out does
  EXPECT_EQ(crash.clears, 1);
}

}  // namespace
}  // namespace app

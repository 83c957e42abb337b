#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>

#include "app/core/config/key_provider.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/read_effects.h"
#include "tests/app/data/storage/storage_fixture.h"

namespace app {
namespace {

namespace keys = storage_keys;

class LocalStorageTest : public ::testing::Test, public test::StorageFixture {
 protected:
  void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  // The older encrypted box, as an earlier build left it.
  void writeOlderBox(const std::vector<std::pair<BoxKey, std::string>>& entries) {
    BoxStore boxes(paths.boxFolder);
    boxes.open("appConfig", KeyProvider().boxKey()).putAll(entries);
  }
  PreferencesStore& prefs() { return storage().prefs(); }
};

TEST_F(LocalStorageTest, InitOpensTheBoxesAndThePreferences) {
  start();
  EXPECT_TRUE(storage().initialized());
  storage().directedDomainBox().put(std::string("example.com"), R"({"direct":true})");
  EXPECT_TRUE(QFile::exists(paths.boxFolder + "/notifications.box"));
  EXPECT_TRUE(QFile::exists(paths.boxFolder + "/directedappbox.box"));
  EXPECT_TRUE(QFile::exists(paths.boxFolder + "/directeddomainbox.lock"));
  // There was no older box, and looking for one did not create it.
  EXPECT_EQ(storage().appBox(), nullptr);
  EXPECT_FALSE(QFile::exists(paths.boxFolder + "/appconfig.box"));
  store().setLanguage("en");
  restart();
  EXPECT_EQ(store().getLanguage(), "en");
  EXPECT_EQ(storage().directedDomainBox().getText(std::string("example.com")),
            R"({"direct":true})");
}

TEST_F(LocalStorageTest, AStartInTheBackgroundReadsThePreferencesOffThisThread) {
  start();
  const std::string large(200'000, '7');
  ASSERT_TRUE(store().set(keys::kLoginRp, large));
  ASSERT_TRUE(store().setLanguage("tr"));
  writeFile(paths.olderSettingsFile, R"({"flutter.prefs.selectedDnsKey":"2"})");
  ASSERT_TRUE(prefs().flush());
  const QByteArray before = [this] {
    QFile f(paths.preferencesFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ctx.reset();
  ctx = std::make_unique<Context>();

  QCoro::Task<> opening = storage().initInBackground(paths);
  // The file is being read on the worker: nothing is open on this thread until it arrives.
  EXPECT_FALSE(storage().initialized());
  QCoro::waitFor(std::move(opening));
  ASSERT_TRUE(storage().initialized());
  EXPECT_TRUE(storage().canSave());
  EXPECT_EQ(store().get(keys::kLoginRp, ""), large);
  EXPECT_EQ(store().getLanguage(), "tr");
  // The rest of a start ran too: the earlier settings were imported.
  EXPECT_EQ(store().getSelectedDns(), "2");
  EXPECT_FALSE(QFileInfo::exists(paths.olderSettingsFile));
  ASSERT_TRUE(store().setLanguage("es"));
  ASSERT_TRUE(prefs().flush());
  QFile f(paths.preferencesFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray after = f.readAll();
  EXPECT_TRUE(after.contains(before.mid(1, before.indexOf(",\"prefs.currentLanguage") - 1)));
}

TEST_F(LocalStorageTest, EveryOperationFailsBeforeInit) {
  Context c;
  EXPECT_THROW(c.get<SharedStore>().get("currentLanguage"), std::logic_error);
  EXPECT_THROW(c.get<SharedStore>().setLanguage("en"), std::logic_error);
  EXPECT_THROW(c.get<LocalStorageProvider>().notificationsBox(), std::logic_error);
}

TEST_F(LocalStorageTest, SecondStartOnTheSameProfileIsRefused) {
  start();
  Context other;
  EXPECT_THROW(other.get<LocalStorageProvider>().init(paths), BoxLockedError);
}

TEST_F(LocalStorageTest, MigratesTheOlderEncryptedBox) {
  writeFile(paths.preferencesFile,
            R"({"prefs.username":"u","prefs.password":"p","prefs.appNameKey":"Kept",)"
            R"("prefs.cacheVersionKey":"1.0","prefs.sudoPassKey":"old","keep":1})");
  const std::string loginRpHex = "00ff10";
  writeOlderBox({{std::string("tokenKey"), "older-token"},
                 {std::string("currentLanguage"), "en"},
                 {std::string("loginRpKey"), loginRpHex},
                 {std::string("appNameKey"), ""},
                 {std::string("cacheVersionKey"), "2.4.0"},
                 {std::string("sudoPassKey"), "secret"},
                 {std::string("authDataKey"), "auth"},
                 {std::string("listCustomV2ray"), "[]"},
                 {std::string("notMoved"), "x"},
                 {7u, "integer key"}});
  start();

  EXPECT_EQ(store().getEncryptedToken(), "older-token");
  EXPECT_EQ(ctx->get<ProcessValues>().token(), "older-token");
  const auto rawToken = store().get(keys::kToken);
  ASSERT_TRUE(rawToken);
  EXPECT_EQ(rawToken->size(), 32u);
  EXPECT_EQ(store().getLanguage(), "en");
  EXPECT_EQ(store().get(keys::kLoginRp), loginRpHex);  // copied unchanged
  EXPECT_EQ(store().getAppName(), "Kept");             // empty older values copy nothing
  EXPECT_EQ(store().getCacheVersion(), "2.4.0");       // a non-empty older value wins
  for (const char* gone :
       {"username", "password", "sudoPassKey", "authDataKey", "listCustomV2ray", "notMoved"})
    EXPECT_FALSE(prefs().contains(gone)) << gone;
  EXPECT_FALSE(QFile::exists(paths.boxFolder + "/appconfig.box"));
  EXPECT_FALSE(QFile::exists(paths.boxFolder + "/appconfig.lock"));

  // Nothing secret reached the clear-text file, and foreign members stayed.
  ASSERT_TRUE(prefs().flush());
  QFile file(paths.preferencesFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  for (const char* secret : {"older-token", "secret", "auth"})
    EXPECT_FALSE(text.contains(secret)) << secret;
  EXPECT_TRUE(text.contains(R"("keep":1)"));
}

TEST_F(LocalStorageTest, ImportsTheEarlierSettingsFileOnce) {
  writeFile(paths.preferencesFile, R"({"prefs.appTheme":"dark"})");
  writeFile(paths.olderSettingsFile,
            R"({"flutter.prefs.currentLanguage":"tr","prefs.a.prefs.b":"cut","selectedDnsKey":3,)"
            R"("prefs.appTheme":"light","prefs.shareVpnKey":true,"prefs.real":1.5,)"
            R"("prefs.list":["x"],"prefs.none":null})");
  start();

  EXPECT_EQ(store().getLanguage(), "tr");
  EXPECT_EQ(store().get("a."), "cut");
  EXPECT_TRUE(prefs().value("selectedDnsKey")->is_number_integer());
  EXPECT_EQ(store().getSelectedDns(), "3");
  EXPECT_EQ(store().getTheme(), "dark");  // the store had it: skipped
  EXPECT_TRUE(prefs().value("shareVpnKey")->is_boolean());
  EXPECT_EQ(store().getShareVPN(), "true");
  for (const char* skipped : {"real", "list", "none"})
    EXPECT_FALSE(prefs().contains(skipped)) << skipped;
  EXPECT_FALSE(QFile::exists(paths.olderSettingsFile));
}

TEST_F(LocalStorageTest, EarlierSettingsFileThatIsNotAnObjectIsSkipped) {
  writeFile(paths.olderSettingsFile, "[\"prefs.currentLanguage\"]");
  start();
  EXPECT_TRUE(prefs().keys().empty());
  EXPECT_FALSE(QFile::exists(paths.olderSettingsFile));
  EXPECT_TRUE(QFile::exists(paths.olderSettingsFile + ".bad"));
}

TEST_F(LocalStorageTest, UnreadablePreferencesDoNotStopStartUp) {
  writeFile(paths.preferencesFile, "{\"prefs.currentLanguage\":");
  ASSERT_NO_THROW(start());
  EXPECT_EQ(store().getLanguage(), "fa");
  EXPECT_TRUE(QFile::exists(paths.preferencesFile + ".bad"));
}

TEST_F(LocalStorageTest, EarlierSettingsStayUntilTheyAreWritten) {
  writeFile(paths.olderSettingsFile, R"({"prefs.currentLanguage":"en"})");
  // A file where the preferences folder belongs: no preferences write can succeed.
  writeFile(QFileInfo(paths.preferencesFile).absolutePath(), "in the way");
  start();
  EXPECT_EQ(store().getLanguage(), "en");
  EXPECT_TRUE(QFile::exists(paths.olderSettingsFile));
}

TEST_F(LocalStorageTest, ImportedBooleanFlagsReadAsSet) {
  writeFile(paths.olderSettingsFile,
            R"({"prefs.directDomainKey":true,"prefs.gpsSpoofingKey":false,"prefs.isExpire":"1"})");
  start();
  EXPECT_TRUE(store().isDirectDomain());
  EXPECT_FALSE(store().isGpsSpoofingOn());
  EXPECT_TRUE(store().getIsExpire());
}

TEST_F(LocalStorageTest, AStartWithNothingToMigrateLeavesThePreferencesFileAlone) {
  // Spaced out, so that any rewrite (always compact) would show.
  const QByteArray before = R"({ "prefs.username": "u", "prefs.currentLanguage": "en" })";
  writeFile(paths.preferencesFile, before);
  start();
  restart();
  EXPECT_FALSE(QFile::exists(paths.boxFolder + "/appconfig.box"));
  EXPECT_FALSE(QFile::exists(paths.boxFolder + "/appconfig.lock"));
  // The migration did not run: it would have removed the older identity values.
  EXPECT_EQ(store().get("username"), "u");
  QFile file(paths.preferencesFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
}

TEST_F(LocalStorageTest, AnOlderBoxLeftMidCompactionIsStillMigrated) {
  writeOlderBox({{std::string("currentLanguage"), "tr"}});
  ASSERT_TRUE(
      QFile::rename(paths.boxFolder + "/appconfig.box", paths.boxFolder + "/appconfig.boxc"));
  QFile::remove(paths.boxFolder + "/appconfig.lock");
  start();
  EXPECT_EQ(store().getLanguage(), "tr");
  EXPECT_FALSE(QFile::exists(paths.boxFolder + "/appconfig.box"));
}

// A protected Documents folder: the program starts on what it can read, tells that it cannot
// save, and leaves everything stored as it was.
TEST_F(LocalStorageTest, ABoxFolderThatCannotBeWrittenStillStarts) {
  start();
  storage().directedDomainBox().put(std::string("example.com"), "kept");
  store().setLanguage("en");
  ctx.reset();
  const QString domains = paths.boxFolder + "/directeddomainbox.box";
  QFile before(domains);
  ASSERT_TRUE(before.open(QIODevice::ReadOnly));
  const QByteArray stored = before.readAll();
  before.close();

  struct Case {
    const char* name;
    std::function<bool()> arrange;  // false: the case cannot be arranged here
    bool readsStored;
  };
  const QString elsewhere = dir.path() + "/Documents-under-a-file";
  const Case cases[] = {
      {"read-only folder",
       [&] {
         QFile::setPermissions(paths.boxFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         return geteuid() != 0;
       },
       true},
      {"folder that cannot be created",
       [&] {
         writeFile(elsewhere, "a file");
         paths.boxFolder = elsewhere + "/Documents";
         return true;
       },
       false},
  };
  const QString storedFolder = paths.boxFolder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paths.boxFolder = storedFolder;
    if (!c.arrange()) {
      QFile::setPermissions(
          storedFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      std::printf("skipped %s: running as root, the folder is writable anyway\n", c.name);
      continue;
    }
    ASSERT_NO_THROW(start());
    EXPECT_FALSE(storage().canSave());
    EXPECT_EQ(store().getLanguage(), "en");
    Box& box = storage().directedDomainBox();
    EXPECT_EQ(box.getText(std::string("example.com")), c.readsStored ? "kept" : "");
    // Changes hold for the session.
    ASSERT_NO_THROW(box.put(std::string("other.example"), "new"));
    EXPECT_EQ(box.getText(std::string("other.example")), "new");
    ASSERT_NO_THROW(box.clear());
    EXPECT_EQ(box.length(), 0u);
    ASSERT_NO_THROW(storage().notificationsBox().put(std::string("n"), "x"));
    ctx.reset();
    QFile::setPermissions(storedFolder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile after(domains);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), stored);
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "/Documents"));
  }
  paths.boxFolder = storedFolder;
  start();
  EXPECT_TRUE(storage().canSave());
  EXPECT_EQ(storage().directedDomainBox().getText(std::string("example.com")), "kept");
}

TEST_F(LocalStorageTest, TrafficReportIntervalIsKeptWhole) {
  start();
  ReadEffects effects;
  effects.sendTrafficMinutes = 3'000'000'000;
  applyReadEffects(*ctx, effects);
  EXPECT_EQ(store().getSendTrafficTime(), 3'000'000'000);
}

}  // namespace
}  // namespace app

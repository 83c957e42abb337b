#include "app/logic/controllers/storage_notice.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/utils/util_services.h"
#include "tests/app/data/storage/storage_fixture.h"
#include "tests/app/logic/controllers/storage_notice_mounts.h"
#include "tests/support/event_loop.h"
#include "tests/support/recording_ui.h"
#include "tests/support/test_paths.h"

namespace app::test {
namespace {

nlohmann::json table(const std::string& language) {
  std::ifstream in(test_support::sourcePath("app/assets/languages/" + language + ".json"));
  return nlohmann::json::parse(in);
}

// A real limit on the folder of the preferences file, lifted when it goes: a 64 KiB file system
// mounted there, or, where no mount may be made, a 16 KiB limit on the size of any file the
// process writes. `failureKey` names the text the user is told; empty when neither could be set.
class SmallDisk {
 public:
  explicit SmallDisk(const QString& folder) : folder_(folder.toStdString()) {
    QDir().mkpath(folder);
    if (ownMountNamespace &&
        mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0) {
      mounted_ = true;
      failureKey = "storageDiskFull";
    }
  }
  // The file size limit is set only once the store is open, so that opening it is not limited.
  void limitIfNotMounted() {
    if (mounted_ || !failureKey.empty()) return;
    if (getrlimit(RLIMIT_FSIZE, &before_) != 0) return;
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16 * 1024, before_.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &limit) == 0) {
      limited_ = true;
      failureKey = "storageWriteFailed";
    }
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    if (limited_) setrlimit(RLIMIT_FSIZE, &before_);
  }
  bool mounted() const { return mounted_; }

  std::string failureKey;

 private:
  std::string folder_;
  bool mounted_ = false;
  bool limited_ = false;
  rlimit before_{};
};

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each language: a value that fits is kept; then values too large for the disk fail to be
// written, and the user is told once, in their language, while the file keeps what it held.
TEST(StorageNoticeTest, AFailedSaveIsToldOnceInEachLanguageAndNothingStoredIsLost) {
  const std::vector<std::string> languages = {"en", "fa", "ar", "tr", "zh", "es"};
  for (const std::string& language : languages) {
    SCOPED_TRACE(language);
    const nlohmann::json texts = table(language);
    StorageFixture storage;
    SmallDisk disk(storage.dir.path() + "/Roaming");
    if (!disk.mounted())
      std::cout << "[   NOTE   ] no mount namespace (needs root): a file size limit instead\n";
    storage.start();
    test_support::UiRecord record;
    storage.ctx->put<Feedback>(std::make_unique<test_support::RecordingFeedback>(record));
    storage.ctx->get<UtilServices>().translate = [&texts](std::string_view key) {
      const auto it = texts.find(std::string(key));
      return it != texts.end() && it->is_string() ? it->get<std::string>() : std::string(key);
    };
    storage.ctx->get<StorageNotice>();
    auto& prefs = storage.storage().prefs();

    ASSERT_TRUE(storage.store().set("kept", "a value that fits"));
    ASSERT_TRUE(prefs.flush());
    disk.limitIfNotMounted();
    if (disk.failureKey.empty()) GTEST_SKIP() << "neither a small file system nor a size limit";
    const QByteArray before = fileBytes(storage.paths.preferencesFile);

    storage.store().set("large", std::string(200 * 1024, 'x'));
    EXPECT_FALSE(prefs.flush());
    storage.store().set("larger", std::string(300 * 1024, 'y'));
    EXPECT_FALSE(prefs.flush());
    test_support::drainEvents();

    const std::string told = texts.at(disk.failureKey).get<std::string>();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(record.events, std::vector<std::string>{"error:" + told});
    EXPECT_EQ(storage.store().lastFailure() == StorageFailure::kDiskFull,
              disk.failureKey == "storageDiskFull");
    EXPECT_EQ(fileBytes(storage.paths.preferencesFile), before);

    // Once a write succeeds again, a later failure is told again.
    storage.store().remove("larger");
    storage.store().remove("large");
    EXPECT_TRUE(prefs.flush());
    storage.store().set("large", std::string(200 * 1024, 'x'));
    EXPECT_FALSE(prefs.flush());
    test_support::drainEvents();
    EXPECT_EQ(record.events, (std::vector<std::string>{"error:" + told, "error:" + told}));

    storage.restart();
    EXPECT_EQ(storage.store().get("kept"), "a value that fits");
    storage.ctx.reset();
  }
}

}  // namespace
}  // namespace app::test

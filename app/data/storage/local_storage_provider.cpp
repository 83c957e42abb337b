/*
 * Brings up local storage in a fixed order: the boxes, then the preferences file, then the import
 * of earlier settings and the migration. The blocking and the background start share openBoxes and
 * finishInit, and differ in where the preferences file is read. prefs_ is set only once its
 * content is loaded, so it doubles as the sign that the stores may be used: the box accessors go
 * through boxes(), which throws until then.
 */
#include "app/data/storage/local_storage_provider.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "app/core/config/key_provider.h"
#include "app/core/context.h"
#include "app/core/utils/json_limits.h"
#include "app/core/utils/worker.h"
#include "app/data/storage/move_aside.h"
#include "app/data/storage/shared_store.h"

namespace app {

void LocalStorageProvider::openBoxes(const StoragePaths& paths) {
  paths_ = paths;
  boxes_ = std::make_unique<BoxStore>(paths_.boxFolder);
  // Opening creates the box; the older box is opened only when there is one to migrate.
  if (boxes_->hasFiles(kAppBox)) boxes_->open(kAppBox, KeyProvider().boxKey());
  for (const char* name : {kNotificationsBox, kDirectedAppBox, kDirectedDomainBox})
    boxes_->open(name);
}

void LocalStorageProvider::init(const StoragePaths& paths) {
  openBoxes(paths);
  auto prefs = std::make_unique<PreferencesStore>(paths_.preferencesFile);
  prefs->open();
  prefs_ = std::move(prefs);
  finishInit();
}

QCoro::Task<> LocalStorageProvider::initInBackground(StoragePaths paths) {
  openBoxes(paths);
  // A copy to compare with afterwards, since another init may change paths_ while the reading is
  // under way.
  const QString file = paths_.preferencesFile;
  std::function<PreferencesStore::Loaded()> work = [file] { return PreferencesStore::load(file); };
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<PreferencesStore::Loaded> loading =
      ctx_.get<Worker>().run<PreferencesStore::Loaded>(std::move(work));
  PreferencesStore::Loaded loaded = co_await std::move(loading);
  // Opened meanwhile, or for another file: this reading is out of date.
  if (prefs_ || paths_.preferencesFile != file) co_return;
  auto prefs = std::make_unique<PreferencesStore>(file);
  prefs->adopt(std::move(loaded));
  // Set before finishInit, whose import goes through prefs() and would throw on null.
  prefs_ = std::move(prefs);
  finishInit();
}

void LocalStorageProvider::finishInit() {
  reIntegrateWindowsConfig();
  ctx_.get<SharedStore>().migrates();
}

bool LocalStorageProvider::canSave() const {
  return boxes_ && prefs_ && boxes_->writable() && prefs_->writable();
}

Box& LocalStorageProvider::openBox(const char* name) { return boxes().open(name); }

PreferencesStore& LocalStorageProvider::prefs() {
  if (!prefs_) throw std::logic_error("local storage is not initialised");
  return *prefs_;
}

BoxStore& LocalStorageProvider::boxes() {
  // boxes_ alone is not enough: during a background start it is already set while the preferences
  // are still being read.
  if (!boxes_ || !prefs_) throw std::logic_error("local storage is not initialised");
  return *boxes_;
}

// Uses find rather than open, because opening would create the older box.
Box* LocalStorageProvider::appBox() { return boxes().find(kAppBox); }

Box& LocalStorageProvider::notificationsBox() { return openBox(kNotificationsBox); }

Box& LocalStorageProvider::directedAppBox() { return openBox(kDirectedAppBox); }

Box& LocalStorageProvider::directedDomainBox() { return openBox(kDirectedDomainBox); }

void LocalStorageProvider::reIntegrateWindowsConfig() {
  PreferencesStore& store = prefs();
  const QString path = paths_.olderSettingsFile;
  if (path.isEmpty() || !QFileInfo::exists(path)) return;

  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    // Perhaps only for the moment: leave it for the next start.
    qDebug() << "preferences: cannot read the earlier settings file; import skipped";
    return;
  }
  const QByteArray bytes = file.readAll();
  file.close();
  const auto parsed = json::parseBounded(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (!parsed || !parsed->is_object()) {
    // Not importable: keep it aside rather than fail start-up or try again at every start.
    qDebug() << "preferences: the earlier settings file is not a JSON object; skipped";
    moveAside(path);
    return;
  }
  const nlohmann::ordered_json& doc = *parsed;

  static constexpr std::string_view kPrefix = PreferencesStore::kPrefix;
  // Overwritten at each set: a successful one hands over the whole document, so the last result
  // covers the earlier ones.
  bool written = true;
  for (const auto& [name, value] : doc.items()) {
    std::string_view key = name;
    // The key is what stands between the first prefix and a second one, if any: "x", prefix, "a",
    // prefix, "b" gives "a". A name without the prefix is used whole.
    if (const auto at = key.find(kPrefix); at != std::string_view::npos) {
      key = key.substr(at + kPrefix.size());
      if (const auto second = key.find(kPrefix); second != std::string_view::npos)
        key = key.substr(0, second);
    }
    // A value already in the store wins over the earlier file's, so an import repeated at the next
    // start does not undo newer changes.
    if (store.contains(key)) continue;
    if (value.is_number_integer()) {
      // 9223372036854775808, one above INT64_MAX, is skipped here; as a signed 64-bit integer it
      // would turn negative.
      if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX) continue;
      written = store.setInt(key, value.get<std::int64_t>());
    } else if (value.is_string()) {
      written = store.setString(key, value.get<std::string>());
    } else if (value.is_boolean()) {
      written = store.setBool(key, value.get<bool>());
    }
  }
  // The only copy of the earlier values stays until they are in the preferences file.
  written = store.flush() && written;
  if (written) {
    QFile::remove(path);
  } else {
    qDebug() << "preferences: the earlier settings are not written yet; kept for the next start";
  }
}

}  // namespace app

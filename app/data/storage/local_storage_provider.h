#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "app/core/config/storage_paths.h"
#include "app/data/storage/box/box_store.h"
#include "app/data/storage/preferences_store.h"

namespace app {

class Context;

// The storage handles opened at start-up and kept for the whole process: the boxes
// "appConfig" (encrypted, only for the migration), "notifications", "directedAppBox",
// "directedDomainBox", and the preferences store behind SharedStore. Lives in the Context.
class LocalStorageProvider {
 public:
  static constexpr char kAppBox[] = "appConfig";
  static constexpr char kNotificationsBox[] = "notifications";
  static constexpr char kDirectedAppBox[] = "directedAppBox";
  static constexpr char kDirectedDomainBox[] = "directedDomainBox";

  explicit LocalStorageProvider(Context& ctx) : ctx_(ctx) {}

  // Opens the boxes, then the preferences, imports the earlier build's settings file and runs
  // the migration of the older encrypted box. Throws BoxLockedError when another process holds
  // a box; folders that cannot be written do not stop it (see canSave).
  void init(const StoragePaths& paths = StoragePaths::standard());
  // The same, with the preferences file read and parsed on the Context's Worker, so that a large
  // one never holds up this thread; the rest runs here once it is read. A reading that is no
  // longer current when it arrives (another init ran meanwhile) is dropped.
  QCoro::Task<> initInBackground(StoragePaths paths = StoragePaths::standard());
  bool initialized() const { return prefs_ != nullptr; }
  // Whether this session's changes reach the disk: the boxes' folder and the preferences file
  // can be written. When not, what is stored is read and nothing on disk is changed.
  bool canSave() const;

  // Each throws std::logic_error before init.
  PreferencesStore& prefs();
  BoxStore& boxes();
  // Null when there was no older box, and once the migration has deleted it.
  Box* appBox();
  Box& notificationsBox();
  Box& directedAppBox();
  Box& directedDomainBox();
  const StoragePaths& paths() const { return paths_; }

  // Imports the earlier build's preferences file once and deletes it.
  void reIntegrateWindowsConfig();

 private:
  Box& openBox(const char* name);
  void openBoxes(const StoragePaths& paths);
  // The import of the earlier settings and the migration, once the preferences are open.
  void finishInit();

  Context& ctx_;
  StoragePaths paths_;
  std::unique_ptr<BoxStore> boxes_;
  std::unique_ptr<PreferencesStore> prefs_;
};

}  // namespace app

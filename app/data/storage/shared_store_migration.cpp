/*
 * Moves the values of an older box into the settings store, then deletes the box. migrates drives
 * the run and calls mig for each key to carry over, the token first. The box's files mark the work
 * as pending: once they are gone, later calls return at once.
 */
#include <QDebug>
#include <exception>

#include "app/core/config/key_provider.h"
#include "app/core/context.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/data/storage/shared_store.h"

namespace app {
namespace {

// The keys moved from the older encrypted box, in this order.
constexpr std::string_view kMovedKeys[] = {
    "selectedNode",      "listCustomV2ray",
    "currentLanguage",   "selectedVpnService",
    "selectedProtocol",  "loginRpKey",
    "appColorsKey",      "vpnStartTime",
    "authDataKey",       "uuidKey",
    "selectedCountry",   "sellerId",
    "optionalState",     "appTheme",
    "appIsFullyRun",     "integrationPathKey",
    "batterOptimizeKey", "receivedNotificationKey",
    "killSwitchKey",     "selectedDnsKey",
    "sudoPassKey",       "isShowedHelpKey",
    "appNameKey",        "cacheVersionKey",
};

// Keys that nothing reads and that must not sit in the clear-text preferences file.
bool isDroppedKey(std::string_view key) {
  return key == "sudoPassKey" || key == "authDataKey" || key == "listCustomV2ray";
}

}  // namespace

void SharedStore::mig(std::string_view key, bool encrypted) {
  auto& storage = ctx_.get<LocalStorageProvider>();
  Box& box = storage.boxes().open(LocalStorageProvider::kAppBox, KeyProvider().boxKey());
  const std::string text = box.getText(std::string(key), "");
  // A missing key also reads as "", so the store keeps whatever it already holds under that key.
  if (text.empty()) return;
  // The token setter takes no key: with encrypted set, the text lands under "tokenKey" whatever
  // key was read, so only the token may be passed this way.
  if (encrypted)
    setEncryptedToken(text);
  else
    set(key, text);
}

void SharedStore::migrates() {
  try {
    auto& storage = ctx_.get<LocalStorageProvider>();
    BoxStore& boxes = storage.boxes();
    if (!boxes.hasFiles(LocalStorageProvider::kAppBox)) return;
    remove(storage_keys::kUsername);
    remove(storage_keys::kPassword);
    mig(storage_keys::kToken, true);
    for (const auto key : kMovedKeys) {
      if (isDroppedKey(key)) {
        if (prefs().contains(key)) remove(key);
        // Skips mig, so the old value goes away with the box.
        continue;
      }
      mig(key);
    }
    if (Box* box = boxes.find(LocalStorageProvider::kAppBox)) box->flush();
    // Must follow every mig call, which reads from this box.
    boxes.deleteFromDisk(LocalStorageProvider::kAppBox);
  } catch (const std::exception& e) {
    qDebug() << "migration stopped:" << e.what();
  }
}

}  // namespace app

#include "app/data/storage/shared_store_models.h"

#include "app/core/config/key_provider.h"
#include "app/core/context.h"
#include "app/core/utils/fast_json.h"
#include "app/core/utils/json_limits.h"
#include "app/core/utils/worker.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/models/json_access_fast.h"
#include "app/data/models/model_text.h"
#include "app/data/storage/dashboard_bound.h"
#include "app/data/storage/read_effects.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/storage_keys.h"
#include "app/data/storage/stored_value_cipher.h"

namespace app {

namespace {

// Format errors mean "nothing usable stored"; type errors reach the caller.
template <class Read>
auto readStored(const std::optional<Json>& stored, Read read)
    -> std::optional<decltype(read(std::declval<const Json&>()))> {
  if (!stored) return std::nullopt;
  try {
    return read(*stored);
  } catch (const JsonFormatError&) {
    return std::nullopt;
  }
}

SharedStore& store(Context& context) { return context.get<SharedStore>(); }

// Reads with a reading of the context, then makes what it noted (also when the read throws part
// way, as far as it got).
template <class Read>
auto readApplying(Context& context, Read read) {
  ModelReading reading = modelReading(context);
  try {
    auto result = read(reading);
    applyReadEffects(context, reading.effects);
    return result;
  } catch (...) {
    applyReadEffects(context, reading.effects);
    throw;
  }
}

// The model of a JSON text, read by `fromDocument` off the fast document; none when the text is
// not JSON or the model cannot be read. A value of the wrong kind reaches the caller.
template <class Model, class FromDocument>
std::optional<Model> readModelText(std::string text, ModelReading& reading,
                                   FromDocument fromDocument) {
  json::FastDocument document;
  // Read in place when the buffer has room for the parser's padding after the text.
  const bool padded = text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING;
  if (!document.parse(text, padded)) return std::nullopt;
  text = std::string();  // the document holds what it needs
  try {
    return fromDocument(document, reading);
  } catch (const JsonFormatError&) {
    return std::nullopt;
  }
}

std::optional<LoginRp> readDashboardText(std::string text, ModelReading& reading) {
  return readModelText<LoginRp>(std::move(text), reading, &LoginRp::fromDocument);
}

// The model of a stored value: `hex` decrypted with the general key pair and read; none when
// nothing usable is stored, a value of the wrong kind included.
template <class Model, class FromDocument>
std::optional<Model> readStoredModel(std::string_view hex, const std::string& key,
                                     const std::string& iv, ModelReading& reading,
                                     FromDocument fromDocument) {
  if (hex.empty()) return std::nullopt;
  try {
    return readModelText<Model>(stored_value_cipher::decrypt(hex, key, iv).value_or(""), reading,
                                fromDocument);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The stored form of a dashboard, made off the UI thread: its JSON text encrypted with the
// general key pair, as the member the preferences file will hold.
struct PreparedDashboard {
  std::optional<PreferencesStore::PreparedText> stored;  // none: no usable key pair
  // Larger than the store can read back (dashboard_bound.h), so it is not stored.
  bool tooLarge = false;
  // The very bytes the store held when the work began: nothing to store.
  bool unchanged = false;
};

PreparedDashboard prepareDashboard(const LoginRp& dashboard, const std::string& key,
                                   const std::string& iv) {
  PreparedDashboard out;
  std::string text = loginRpText(dashboard);
  if (text.size() > dashboard_bound::kStoredTextBytes) {
    out.tooLarge = true;
    return out;
  }
  std::optional<std::string> hex = stored_value_cipher::encrypt(text, key, iv);
  if (!hex || hex->empty()) return out;
  text = std::string();
  out.stored = PreferencesStore::prepare(storage_keys::kLoginRp, std::move(*hex));
  return out;
}

bool storePrepared(SharedStore& store, PreparedDashboard prepared) {
  if (prepared.unchanged) return true;
  if (prepared.tooLarge) {
    // The one stored before stays: an older dashboard still starts the next run.
    store.noteRefused(StorageFailure::kTooLarge);
    return false;
  }
  if (!prepared.stored) return false;
  return store.setPrepared(storage_keys::kLoginRp, std::move(*prepared.stored));
}

}  // namespace

StoredDashboardRead readStoredDashboardText(std::string_view hex, bool usernameEmpty,
                                            const std::string& key, const std::string& iv) {
  ModelReading reading{.usernameEmpty = usernameEmpty};
  StoredDashboardRead out;
  out.dashboard = readStoredModel<LoginRp>(hex, key, iv, reading, &LoginRp::fromDocument);
  out.effects = std::move(reading.effects);
  return out;
}

std::optional<LoginRp> getDashboard(Context& context) {
  return readApplying(context, [&context](ModelReading& reading) {
    return readDashboardText(store(context).getEncrypted(storage_keys::kLoginRp), reading);
  });
}

QCoro::Task<StoredDashboardRead> readStoredDashboard(Context& context) {
  // Shared with the store, never copied: it is tens of megabytes.
  std::optional<PreferencesStore::SharedText> hex =
      store(context).getShared(storage_keys::kLoginRp);
  if (!hex || hex->text.empty()) co_return StoredDashboardRead{};
  const KeyProvider keys;
  std::function<StoredDashboardRead()> work =
      [hex = std::move(*hex), usernameEmpty = modelReading(context).usernameEmpty,
       key = keys.ENCRYPT_KEY(), iv = keys.ENCRYPT_KEY_IV()]() mutable {
        StoredDashboardRead read = readStoredDashboardText(hex.text, usernameEmpty, key, iv);
        hex = {};  // let go of here, on the worker
        return read;
      };
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<StoredDashboardRead> reading =
      context.get<Worker>().run<StoredDashboardRead>(std::move(work));
  co_return co_await std::move(reading);
}

namespace {

QCoro::Task<bool> storeSharedDashboard(Context& context, std::shared_ptr<const LoginRp> dashboard) {
  const std::uint64_t changesBefore = store(context).dashboardChanges();
  // What the store holds now, shared with it, never copied: a dashboard that brings the same
  // bytes again (a refresh with nothing new) is told on the worker and not stored again.
  std::optional<PreferencesStore::SharedText> held =
      store(context).getShared(storage_keys::kLoginRp);
  const KeyProvider keys;
  // The work holds the dashboard; once written out it lets go of it there, on the worker, and
  // frees it when no one else holds it.
  std::function<PreparedDashboard()> work = [dashboard = std::move(dashboard),
                                             held = std::move(held), key = keys.ENCRYPT_KEY(),
                                             iv = keys.ENCRYPT_KEY_IV()]() mutable {
    PreparedDashboard prepared = prepareDashboard(*dashboard, key, iv);
    dashboard.reset();
    if (prepared.stored && held && prepared.stored->text() == held->text) {
      prepared.stored.reset();
      prepared.unchanged = true;
    }
    held.reset();
    return prepared;
  };
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<PreparedDashboard> preparing =
      context.get<Worker>().run<PreparedDashboard>(std::move(work));
  PreparedDashboard prepared = co_await std::move(preparing);
  // Cleared (signed out, cache cleared) or stored anew meanwhile: this one is out of date.
  if (store(context).dashboardChanges() != changesBefore) co_return false;
  co_return storePrepared(store(context), std::move(prepared));
}

}  // namespace

bool setDashboard(Context& context, const LoginRp& dashboard) {
  const KeyProvider keys;
  return storePrepared(store(context),
                       prepareDashboard(dashboard, keys.ENCRYPT_KEY(), keys.ENCRYPT_KEY_IV()));
}

QCoro::Task<bool> storeDashboard(Context& context, LoginRp&& dashboard) {
  return storeSharedDashboard(context, std::make_shared<const LoginRp>(std::move(dashboard)));
}

QCoro::Task<bool> storeDashboard(Context& context, std::shared_ptr<const LoginRp> dashboard) {
  return storeSharedDashboard(context, std::move(dashboard));
}

std::optional<VpnService> getSelectedVpnService(Context& context) {
  const ModelReading reading = modelReading(context);  // a server notes nothing
  return readStored(store(context).getEncryptedJson(storage_keys::kSelectedVpnService),
                    [&reading](const Json& j) { return VpnService::fromJson(j, reading); });
}

bool setSelectedVpnService(Context& context, const VpnService& server) {
  return store(context).setEncryptedJson(storage_keys::kSelectedVpnService, server.toJson());
}

std::optional<Protocols> getSelectedProtocol(Context& context) {
  return readApplying(context, [&context](ModelReading& reading) {
    return readStored(store(context).getEncryptedJson(storage_keys::kSelectedProtocol),
                      [&reading](const Json& j) { return Protocols::fromJson(j, reading); });
  });
}

StoredProtocolRead readStoredProtocolText(std::string_view hex, bool usernameEmpty,
                                          const std::string& key, const std::string& iv) {
  ModelReading reading{.usernameEmpty = usernameEmpty};
  StoredProtocolRead out;
  out.group = readStoredModel<Protocols>(
      hex, key, iv, reading, [](const json::FastDocument& document, ModelReading& read) {
        return document.root() ? Protocols::fromFast(json::FastValue::root(document), read)
                               : Protocols::fromJson(document.ordered(), read);
      });
  out.effects = std::move(reading.effects);
  return out;
}

void readSelectedProtocol(Context& context, QObject& owner,
                          std::function<void(StoredProtocolRead)> done) {
  std::optional<PreferencesStore::SharedText> hex =
      store(context).getShared(storage_keys::kSelectedProtocol);
  const KeyProvider keys;
  std::function<StoredProtocolRead()> work =
      [hex = std::move(hex), usernameEmpty = modelReading(context).usernameEmpty,
       key = keys.ENCRYPT_KEY(), iv = keys.ENCRYPT_KEY_IV()]() mutable {
        StoredProtocolRead read;
        if (hex) read = readStoredProtocolText(hex->text, usernameEmpty, key, iv);
        hex.reset();  // let go of here, on the worker
        return read;
      };
  context.get<Worker>().post<StoredProtocolRead>(owner, std::move(work), std::move(done));
}

bool setSelectedProtocol(Context& context, const Protocols& protocol) {
  return store(context).setEncryptedJson(storage_keys::kSelectedProtocol, protocol.toJson());
}

void storeSelectedProtocol(Context& context, QObject& owner,
                           std::shared_ptr<const Protocols> protocol,
                           std::function<void(bool)> done) {
  using Prepared = std::optional<PreferencesStore::PreparedText>;
  const std::uint64_t changesBefore = store(context).selectedProtocolChanges();
  const KeyProvider keys;
  std::function<Prepared()> work = [protocol = std::move(protocol), key = keys.ENCRYPT_KEY(),
                                    iv = keys.ENCRYPT_KEY_IV()]() mutable -> Prepared {
    const std::string text = protocolsText(*protocol);
    protocol.reset();  // the last holder of an earlier dashboard frees it here
    std::optional<std::string> hex = stored_value_cipher::encrypt(text, key, iv);
    if (!hex || hex->empty()) return std::nullopt;  // no usable key pair
    return PreferencesStore::prepare(storage_keys::kSelectedProtocol, std::move(*hex));
  };
  // Delivered only while the Worker, and so the Context, and the owner live.
  std::function<void(Prepared)> finish = [&context, changesBefore,
                                          done = std::move(done)](Prepared prepared) {
    // Cleared or stored anew meanwhile: this one is out of date.
    const bool stored =
        prepared && store(context).selectedProtocolChanges() == changesBefore &&
        store(context).setPrepared(storage_keys::kSelectedProtocol, std::move(*prepared));
    if (done) done(stored);
  };
  context.get<Worker>().post<Prepared>(owner, std::move(work), std::move(finish));
}

std::optional<ISP> getInternetProviderType(Context& context) {
  return readStored(store(context).getEncryptedJson(storage_keys::kInternetProviderType),
                    ISP::fromJson);
}

bool setInternetProviderType(Context& context, const ISP& provider) {
  return store(context).setEncryptedJson(storage_keys::kInternetProviderType, provider.toJson());
}

std::optional<AppColors> getAppColors(Context& context) {
  return readStored(store(context).getJson(storage_keys::kAppColors), AppColors::fromJson);
}

bool setAppColors(Context& context, const AppColors& colors) {
  return store(context).setJson(storage_keys::kAppColors, colors.toJson());
}

}  // namespace app

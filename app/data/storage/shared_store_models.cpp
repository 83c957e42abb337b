#include "app/data/storage/shared_store_models.h"

#include "app/core/config/key_provider.h"
#include "app/core/context.h"
#include "app/core/utils/fast_json.h"
#include "app/core/utils/json_limits.h"
#include "app/core/utils/worker.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/models/deferred_env.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/storage_keys.h"
#include "app/data/storage/stored_model_env.h"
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

std::optional<LoginRp> readDashboardText(std::string text, ModelEnv& env) {
  json::FastDocument document;
  if (!document.parse(text)) return std::nullopt;
  text = std::string();  // the document holds what it needs
  try {
    return LoginRp::fromDocument(document, env);
  } catch (const JsonFormatError&) {
    return std::nullopt;
  }
}

// The stored form of a dashboard, made off the UI thread: its JSON text encrypted with the
// general key pair, as the member the preferences file will hold.
struct PreparedDashboard {
  std::optional<PreferencesStore::PreparedText> stored;  // none: no usable key pair
  // Larger than any JSON text is read back (json_limits), so it is not stored.
  bool tooLarge = false;
};

PreparedDashboard prepareDashboard(const LoginRp& dashboard, const std::string& key,
                                   const std::string& iv) {
  PreparedDashboard out;
  std::string text = json::dump(dashboard.toJson());
  if (text.size() > json_limits::kMaxTextBytes) {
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
  if (prepared.tooLarge) {
    // The one stored before is older than the dashboard in use: it goes.
    store.remove(storage_keys::kLoginRp);
    return false;
  }
  if (!prepared.stored) return false;
  return store.setPrepared(storage_keys::kLoginRp, std::move(*prepared.stored));
}

}  // namespace

std::optional<LoginRp> getDashboard(Context& context) {
  ModelEnv env = modelEnv(context);
  return readDashboardText(store(context).getEncrypted(storage_keys::kLoginRp), env);
}

QCoro::Task<std::optional<LoginRp>> readStoredDashboard(Context& context) {
  std::string hex = store(context).get(storage_keys::kLoginRp, "");
  if (hex.empty()) co_return std::nullopt;
  const KeyProvider keys;
  auto deferred = std::make_shared<DeferredModelEnv>(context.get<DashboardValues>());
  std::function<std::optional<LoginRp>()> work = [deferred, hex = std::move(hex),
                                                  key = keys.ENCRYPT_KEY(),
                                                  iv = keys.ENCRYPT_KEY_IV()]() mutable {
    ModelEnv env = deferred->env();
    std::string text = stored_value_cipher::decrypt(hex, key, iv).value_or("");
    hex.clear();
    try {
      return readDashboardText(std::move(text), env);
    } catch (const std::exception&) {
      return std::optional<LoginRp>();
    }
  };
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<std::optional<LoginRp>> reading =
      context.get<Worker>().run<std::optional<LoginRp>>(std::move(work));
  std::optional<LoginRp> result = co_await std::move(reading);
  // What the reading did outside the models, as a reading on this thread would have done it.
  ModelEnv real = modelEnv(context);
  deferred->apply(real);
  co_return result;
}

bool setDashboard(Context& context, const LoginRp& dashboard) {
  const KeyProvider keys;
  return storePrepared(store(context),
                       prepareDashboard(dashboard, keys.ENCRYPT_KEY(), keys.ENCRYPT_KEY_IV()));
}

QCoro::Task<bool> storeDashboard(Context& context, LoginRp dashboard) {
  const std::uint64_t changesBefore = store(context).dashboardChanges();
  const KeyProvider keys;
  std::function<PreparedDashboard()> work = [dashboard = std::move(dashboard),
                                             key = keys.ENCRYPT_KEY(), iv = keys.ENCRYPT_KEY_IV()] {
    return prepareDashboard(dashboard, key, iv);
  };
  // Coroutine rule: see the README, "Developers".
  QCoro::Task<PreparedDashboard> preparing =
      context.get<Worker>().run<PreparedDashboard>(std::move(work));
  PreparedDashboard prepared = co_await std::move(preparing);
  // Cleared (signed out, cache cleared) or stored anew meanwhile: this one is out of date.
  if (store(context).dashboardChanges() != changesBefore) co_return false;
  co_return storePrepared(store(context), std::move(prepared));
}

std::optional<VpnService> getSelectedVpnService(Context& context) {
  ModelEnv env = modelEnv(context);
  return readStored(store(context).getEncryptedJson(storage_keys::kSelectedVpnService),
                    [&env](const Json& j) { return VpnService::fromJson(j, env); });
}

bool setSelectedVpnService(Context& context, const VpnService& server) {
  return store(context).setEncryptedJson(storage_keys::kSelectedVpnService, server.toJson());
}

std::optional<Protocols> getSelectedProtocol(Context& context) {
  ModelEnv env = modelEnv(context);
  return readStored(store(context).getEncryptedJson(storage_keys::kSelectedProtocol),
                    [&env](const Json& j) { return Protocols::fromJson(j, env); });
}

bool setSelectedProtocol(Context& context, const Protocols& protocol) {
  return store(context).setEncryptedJson(storage_keys::kSelectedProtocol, protocol.toJson());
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

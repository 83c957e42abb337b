#include "app/data/storage/shared_store_models.h"

#include "app/core/config/key_provider.h"
#include "app/core/context.h"
#include "app/core/utils/fast_json.h"
#include "app/core/utils/worker.h"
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

}  // namespace

std::optional<LoginRp> getDashboard(Context& context) {
  ModelEnv env = modelEnv(context);
  json::FastDocument document;
  if (!document.parse(store(context).getEncrypted(storage_keys::kLoginRp))) return std::nullopt;
  try {
    return LoginRp::fromDocument(document, env);
  } catch (const JsonFormatError&) {
    return std::nullopt;
  }
}

bool setDashboard(Context& context, const LoginRp& dashboard) {
  return store(context).setEncryptedJson(storage_keys::kLoginRp, dashboard.toJson());
}

QCoro::Task<bool> storeDashboard(Context& context, LoginRp dashboard) {
  const std::uint64_t changesBefore = store(context).dashboardChanges();
  const KeyProvider keys;
  std::function<std::string()> work = [dashboard = std::move(dashboard),
                                       key = keys.ENCRYPT_KEY(), iv = keys.ENCRYPT_KEY_IV()] {
    const std::string text = json::dump(dashboard.toJson());
    return stored_value_cipher::encrypt(text, key, iv).value_or("");
  };
  // Named, not a temporary of the co_await expression: GCC 12 ends those too early.
  QCoro::Task<std::string> encrypting = context.get<Worker>().run<std::string>(std::move(work));
  std::string hex = co_await std::move(encrypting);
  if (hex.empty()) co_return false;  // no usable key pair
  // Cleared (signed out, cache cleared) or stored anew meanwhile: this one is out of date.
  if (store(context).dashboardChanges() != changesBefore) co_return false;
  co_return store(context).set(storage_keys::kLoginRp, std::move(hex));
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

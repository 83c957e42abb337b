#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/data/models/app_colors.h"
#include "app/data/models/dashboard_items.h"
#include "app/data/models/login_rp.h"
#include "app/data/models/protocols.h"
#include "app/data/models/vpn_service.h"

class QObject;

namespace app {

class Context;

// The models kept in the settings store of the context. A setter stores the model's toJson text
// (encrypted, except the colour set) and returns true once the file is written. A getter returns
// none when nothing is stored or the value is damaged, not JSON or holds an unreadable number or
// colour; a value of the wrong kind throws JsonTypeError to the caller. The getters make what the
// read of the model noted (applyReadEffects) before they return.
// The dashboard is stored only when its JSON text is within the bound it is read back with
// (dashboard_bound.h); a larger one is not stored, the one stored before stays, and the store's
// lastFailure() says kTooLarge.
std::optional<LoginRp> getDashboard(Context& context);
// A stored dashboard read without touching anything: the model (none when nothing usable is
// stored) and what the read noted, for the caller to make (applyReadEffects).
struct StoredDashboardRead {
  std::optional<LoginRp> dashboard;
  ReadEffects effects;
};
// Decrypts and reads the stored text `hex` (the dashboard member of the settings) with the
// general key pair, starting from `usernameEmpty`. Pure; any thread.
StoredDashboardRead readStoredDashboardText(std::string_view hex, bool usernameEmpty,
                                            const std::string& key, const std::string& iv);
// The same for the dashboard stored in the context, with the decryption, the parse and the models
// on the Context's Worker. The caller makes the effects.
QCoro::Task<StoredDashboardRead> readStoredDashboard(Context& context);
bool setDashboard(Context& context, const LoginRp& dashboard);
// The same bytes as setDashboard, with the writing out, the encryption and the member's text
// made on the Context's Worker and the file written on the store's writer thread; only the
// store's change happens on the calling thread. The dashboard is handed over, never copied, and
// freed on the worker. Stores nothing (false) when the stored dashboard was cleared or stored
// anew while this one was prepared.
QCoro::Task<bool> storeDashboard(Context& context, LoginRp&& dashboard);
// The same for a dashboard its holder keeps using meanwhile: shared, never copied; it must not
// change while shared (see SharedDashboard).
QCoro::Task<bool> storeDashboard(Context& context, std::shared_ptr<const LoginRp> dashboard);

// Read back without country values.
std::optional<VpnService> getSelectedVpnService(Context& context);
bool setSelectedVpnService(Context& context, const VpnService& server);

std::optional<Protocols> getSelectedProtocol(Context& context);
// A stored group read without touching anything: the group (none when nothing usable is stored
// or the value is of the wrong kind) and what the read noted, for the caller to make.
struct StoredProtocolRead {
  std::optional<Protocols> group;
  ReadEffects effects;
};
// Decrypts and reads the stored group text `hex` with the general key pair. Pure; any thread.
StoredProtocolRead readStoredProtocolText(std::string_view hex, bool usernameEmpty,
                                          const std::string& key, const std::string& iv);
// The stored group read on the Context's Worker (a group can hold every server of the account):
// `done` hears the read on the calling thread, while `owner` and the Worker live. The stored
// text is shared with the store, never copied. The caller makes the effects.
void readSelectedProtocol(Context& context, QObject& owner,
                          std::function<void(StoredProtocolRead)> done);
bool setSelectedProtocol(Context& context, const Protocols& protocol);
// The same bytes as setSelectedProtocol, with the writing out and the encryption on the
// Context's Worker (a group can hold every server of the account): only the store's change
// happens on the calling thread, after which `done` hears whether the group was stored. It is
// not when the stored group was cleared or stored anew meanwhile. Nothing is stored and `done`
// is never called when `owner` or the Worker goes before the result comes back. The group is
// shared, never copied; it must not change while shared.
void storeSelectedProtocol(Context& context, QObject& owner,
                           std::shared_ptr<const Protocols> protocol,
                           std::function<void(bool)> done);

std::optional<ISP> getInternetProviderType(Context& context);
bool setInternetProviderType(Context& context, const ISP& provider);

// Stored as plain JSON text.
std::optional<AppColors> getAppColors(Context& context);
bool setAppColors(Context& context, const AppColors& colors);

}  // namespace app

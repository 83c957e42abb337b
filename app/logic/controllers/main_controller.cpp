/*
 * Holds the chosen server and protocol, restores them at start and keeps the dashboard that the
 * choices come from. onInit subscribes to the lifecycle and tunnel states, restores the stored
 * selection and starts a detached read of the cached dashboard. A server picked by hand, through
 * its protocol or by a finished search passes through setVpnService, which stores it, remembers it
 * and signals. The dashboard itself sits in ConnectionValues and is reached through the Context,
 * as are the stored token and the fast-connect marks.
 */
#include "app/logic/controllers/main_controller.h"

#include <QPointer>

#include "app/core/context.h"
#include "app/core/utils/country/countries.h"
#include "app/core/utils/detached_task.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/read_effects.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/shared_store_models.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/plugin_port/connection_values.h"
#include "app/logic/plugin_port/v2ray_channel.h"
#include "app/logic/ui/ui_services.h"

namespace app {

namespace {

constexpr char kRestrictDevicesRoute[] = "/RESTRICT_DEVICES_SCREEN";

// A country's name in the current language, else in English; an empty entry counts as none.
std::optional<std::string> translatedName(const SharedStore& store, const Json& translations) {
  // With the language "de", the entries {"de": "", "en": "France"} give "France": the empty text
  // is skipped and English is tried next. An entry that is not a string is skipped the same way.
  if (!translations.is_object()) return std::nullopt;
  for (const std::string& code : {store.getLanguage(), std::string("en")}) {
    const auto entry = translations.find(code);
    if (entry != translations.end() && entry->is_string() &&
        !entry->get_ref<const std::string&>().empty())
      return entry->get<std::string>();
  }
  return std::nullopt;
}

void clearFastConnectMarks(SharedStore& store) {
  store.setIsCurrentConfigFastest(false);
  store.setIsCurrentConfigBalancerFastest(false);
}

}  // namespace

bool isUserLogin(Context& ctx) { return !ctx.get<SharedStore>().getEncryptedToken().empty(); }

MainController::MainController(Context& ctx) : repository(ctx), ctx_(ctx) {}

MainController::~MainController() = default;

const std::optional<LoginRp>& MainController::loginRp() const {
  return ctx_.get<ConnectionValues>().dashboard;
}

// The writable side of loginRp: both return the same object, so a value moved in here is what
// loginRp hands out next.
std::optional<LoginRp>& MainController::dashboard() {
  return ctx_.get<ConnectionValues>().dashboard;
}

void MainController::setVpnService(const VpnService& server) {
  setSelectedVpnService(ctx_, server);
  selectedVpnService_ = server;
  emit connectionChanged();
}

void MainController::selectServer(const VpnService& server) {
  clearFastConnectMarks(ctx_.get<SharedStore>());
  // Compared by id alone. The tunnel and the selection stay as they are, but the signal still goes
  // out because the marks were just cleared.
  if (selectedVpnService_ && server.id == selectedVpnService_->id) {
    emit connectionChanged();
    return;
  }
  if (vpnStatus_ == ReqStatus::SUCCESS) {
    isFastConnectMode_ = false;
    startDetached(toggleVpn({.reconnect = true}));
  } else if (vpnStatus_ == ReqStatus::LOADING) {
    // The connect under way is remade for this server once it succeeds.
    isFastConnectMode_ = false;
  }
  setVpnService(server);
}

void MainController::selectProtocol(const Protocols& protocol) {
  clearFastConnectMarks(ctx_.get<SharedStore>());
  setProtocol(protocol);
}

void MainController::setProtocol(const Protocols& protocol) {
  // Set before the server, so that listeners to the signal setVpnService emits already see the new
  // protocol.
  selectedProtocol_ = protocol;
  setSelectedProtocol(ctx_, protocol);
  if (protocol.countries && !protocol.countries->empty()) {
    const auto& servers = protocol.countries->front().servers;
    // Only the first country is looked at; when it has no servers, the earlier server stays
    // selected.
    if (servers && !servers->empty()) setVpnService(servers->front());
  }
  emit connectionChanged();
}

// The winner must not be a reference into fastConnectCandidates_: the front element is erased
// before winner.id is read. Without a dashboard, or with an id it does not hold, the selection and
// marks stay unchanged and only the signals go out.
void MainController::setSortedVpnService(const VpnService& winner) {
  if (!fastConnectCandidates_.empty()) fastConnectCandidates_.erase(fastConnectCandidates_.begin());
  const auto& dashboard = loginRp();
  if (dashboard && dashboard->data && dashboard->data->services) {
    auto& store = ctx_.get<SharedStore>();
    for (const Protocols& group : *dashboard->data->services) {
      if (!group.countries) continue;
      for (const CountryServices& country : *group.countries) {
        if (!country.servers) continue;
        for (const VpnService& server : *country.servers) {
          if (server.id != winner.id) continue;
          setVpnService(server);
          // Assigned directly, because setProtocol would go on to select the group's first server
          // in place of the winner.
          selectedProtocol_ = group;
          store.setIsCurrentConfigFastest(true);
          store.setIsCurrentConfigBalancerFastest(false);
          // Leaves only the innermost loop, so the search goes on through the other countries and
          // groups. An id found in the first and the third group ends with the third group's
          // protocol and server.
          break;
        }
      }
    }
  }
  emit connectionChanged();
  emit delaysChanged();
}

std::string MainController::getCountryName(const CountryServices* vpnService) {
  auto& store = ctx_.get<SharedStore>();
  if (vpnService) {
    if (vpnService->countryNameTranslations) {
      if (auto name = translatedName(store, vpnService->countryNameTranslations->value()))
        return *name;
      if (vpnService->name && !vpnService->name->empty()) return *vpnService->name;
    }
    return "Other";
  }
  if (!selectedVpnService_) return "";
  // The server's own translations come first, their English entry included: with the language "fr"
  // and only {"en": "Germany"}, the result is "Germany" and the country table is not asked.
  if (selectedVpnService_->countryNameTranslations) {
    if (auto name = translatedName(store, selectedVpnService_->countryNameTranslations->value()))
      return *name;
  }
  const Country& country = getVpnServiceCountry(ctx_, selectedVpnService_->code);
  const std::string language = store.getLanguage();
  if (language != "en" && country.translations) {
    const auto it = country.translations->find(language);
    if (it != country.translations->end() && !it->second.empty()) return it->second;
  }
  // A record without an entry for the language shows its English name.
  return country.name.value_or("Other");
}

void MainController::goForceToRestrictDevice(const OverflowDevices& devices) {
  // Works on a copy, from which the devices marked active are removed; a device without the mark
  // counts as inactive and stays listed.
  OverflowDevices answer = devices;
  std::erase_if(answer.devices, [](const Devices& d) { return d.isActive.value_or(false); });
  disconnectIfStillActive();
  auto& store = ctx_.get<SharedStore>();
  // An answer without a token keeps the stored one. The text is copied out here, before the answer
  // is moved into overflowDevices_.
  const std::string token = answer.token ? *answer.token : store.getEncryptedToken();
  ctx_.get<ProcessValues>().setToken(token);
  store.setEncryptedToken(token);
  overflowDevices_ = std::move(answer);
  emit dashboardChanged();
  // When the limit screen is already open, it is not opened a second time; the signal above
  // announces the new list.
  if (auto* navigator = ctx_.find<Navigator>();
      navigator && navigator->currentRoute() != kRestrictDevicesRoute)
    navigator->toNamed(kRestrictDevicesRoute);
}

void MainController::onInit() {
  // A second call would connect the signals twice, and each state code would then be handled
  // twice.
  if (initialised_) return;
  initialised_ = true;
  auto& lifecycle = ctx_.get<AppLifecycle>();
  lifecycleConnection_ = connect(&lifecycle, &AppLifecycle::stateChanged, this,
                                 &MainController::didChangeAppLifecycleState);
  connect(&ctx_.get<V2rayChannel>().pressureConnectionStream(),
          &ConnectionStateStream::stateReceived, this, &MainController::handleConnectionState);
  // A stored value of the wrong kind reads as nothing stored.
  try {
    // Not through setProtocol, which would store the value again and select the protocol's first
    // server.
    if (auto protocol = getSelectedProtocol(ctx_)) selectedProtocol_ = std::move(protocol);
  } catch (const std::exception&) {
  }
  // A separate try, so that an unreadable protocol does not keep the server from being restored.
  try {
    if (auto server = getSelectedVpnService(ctx_)) setVpnService(*server);
  } catch (const std::exception&) {
  }
  // Set before the task starts, since the task clears it; the other way round, a read that ended
  // at once would leave it true.
  readingCachedDashboard_ = true;
  startDetached(readCachedDashboard());
  // No tunnel of an earlier run survives on Windows, so nothing is resumed here.
  storeStartTime("");
}

QCoro::Task<> MainController::readCachedDashboard() {
  QPointer<MainController> self(this);
  // Taken before the read begins and compared afterwards: a different count means the store
  // changed during the wait, and what was read is out of date.
  const std::uint64_t changesBefore = ctx_.get<SharedStore>().dashboardChanges();
  StoredDashboardRead read;
  // A stored value of the wrong kind reads as nothing stored.
  try {
    // Coroutine rule: see the README, "Developers".
    QCoro::Task<StoredDashboardRead> reading = readStoredDashboard(ctx_);
    read = co_await std::move(reading);
  } catch (const std::exception&) {
  }
  // The controller may have been destroyed during the wait, so no member may be touched before
  // this check.
  if (!self) co_return;
  // What the read noted (the app name, the crash reporter's user, the image pre-cache), unless
  // the store was cleared or written anew meanwhile (a sign-out, a newer dashboard).
  if (ctx_.get<SharedStore>().dashboardChanges() == changesBefore)
    applyReadEffects(ctx_, read.effects);
  std::optional<LoginRp>& cached = read.dashboard;
  readingCachedDashboard_ = false;
  // Cleared or stored anew meanwhile, or a dashboard already came: the cached one is older.
  if (cached && !dashboard() && ctx_.get<SharedStore>().dashboardChanges() == changesBefore) {
    dashboard() = std::move(cached);
    if (auto* port = ctx_.find<DashboardStatesPort>())
      port->handleDashboardStates(false, false, false, false, *loginRp());
  }
  // Also sent when the read failed or its dashboard was discarded, so those waiting for the end
  // are not left waiting.
  emit cachedDashboardReadEnded();
}

void MainController::onClose() { disconnect(lifecycleConnection_); }

void MainController::didChangeAppLifecycleState(AppLifecycleState state) {
  if (state == AppLifecycleState::resumed) startDetached(fetchPublicIp());
}

void MainController::storeStartTime(const std::string& text) {
  ctx_.get<SharedStore>().setVpnStartTime(text);
}

}  // namespace app

#include "app/logic/controllers/main_controller.h"

#include "app/core/context.h"
#include "app/core/utils/country/countries.h"
#include "app/core/utils/detached_task.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/shared_store_models.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/plugin_port/connection_values.h"
#include "app/logic/plugin_port/v2ray_channel.h"
#include "app/logic/ui/ui_services.h"

namespace app {

namespace {

constexpr char kRestrictDevicesRoute[] = "/RESTRICT_DEVICES_SCREEN";

}  // namespace

bool isUserLogin(Context& ctx) { return !ctx.get<SharedStore>().getEncryptedToken().empty(); }

MainController::MainController(Context& ctx) : repository(ctx), ctx_(ctx) {}

MainController::~MainController() = default;

std::optional<LoginRp>& MainController::loginRp() { return ctx_.get<ConnectionValues>().dashboard; }

void MainController::setVpnService(const VpnService& server) {
  setSelectedVpnService(ctx_, server);
  selectedVpnService = server;
  notifyListeners();
}

void MainController::setProtocol(const Protocols& protocol) {
  selectedProtocol = protocol;
  setSelectedProtocol(ctx_, protocol);
  if (protocol.countries && !protocol.countries->empty()) {
    const auto& servers = protocol.countries->front().servers;
    if (servers && !servers->empty()) setVpnService(servers->front());
  }
  notifyListeners();
}

void MainController::setSortedVpnService(const VpnService& winner) {
  if (!fastConnectCandidates.empty()) fastConnectCandidates.erase(fastConnectCandidates.begin());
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
          selectedProtocol = group;
          store.setIsCurrentConfigFastest(true);
          store.setIsCurrentConfigBalancerFastest(false);
          notifyListeners();
          break;
        }
      }
    }
  }
  notifyListeners();
}

std::string MainController::getCountryName(const CountryServices* vpnService) {
  auto& store = ctx_.get<SharedStore>();
  if (vpnService) {
    if (vpnService->countryNameTranslations) {
      if (auto name = store.getLanguage(vpnService->countryNameTranslations->value())) return *name;
      if (vpnService->name && !vpnService->name->empty()) return *vpnService->name;
    }
    return "Other";
  }
  if (!selectedVpnService) return "";
  if (selectedVpnService->countryNameTranslations) {
    if (auto name = store.getLanguage(selectedVpnService->countryNameTranslations->value())) return *name;
  }
  const Country& country = getVpnServiceCountry(ctx_, selectedVpnService->code);
  const std::string language = store.getLanguage();
  if (language != "en" && country.translations) {
    const auto it = country.translations->find(language);
    if (it != country.translations->end() && !it->second.empty()) return it->second;
  }
  // A record without an entry for the language shows its English name.
  return country.name.value_or("Other");
}

void MainController::goForceToRestrictDevice(const OverflowDevices& devices) {
  OverflowDevices answer = devices;
  std::erase_if(answer.devices, [](const Devices& d) { return d.isActive.value_or(false); });
  if (vpnStatus == ReqStatus::SUCCESS) startDetached(toggleVpn());
  auto& store = ctx_.get<SharedStore>();
  const std::string token = answer.token ? *answer.token : store.getEncryptedToken();
  ctx_.get<ProcessValues>().setToken(token);
  store.setEncryptedToken(token);
  overflowDevices = std::move(answer);
  if (auto* navigator = ctx_.find<Navigator>();
      navigator && navigator->currentRoute() != kRestrictDevicesRoute)
    navigator->toNamed(kRestrictDevicesRoute);
}

void MainController::onInit() {
  if (initialised_) return;
  initialised_ = true;
  auto& lifecycle = ctx_.get<AppLifecycle>();
  lifecycleConnection_ = connect(&lifecycle, &AppLifecycle::stateChanged, this,
                                 &MainController::didChangeAppLifecycleState);
  connect(&ctx_.get<V2rayChannel>().pressureConnectionStream(),
          &ConnectionStateStream::stateReceived, this, &MainController::handleConnectionState);
  // A stored value of the wrong kind reads as nothing stored.
  try {
    if (auto protocol = getSelectedProtocol(ctx_)) selectedProtocol = std::move(protocol);
  } catch (const std::exception&) {
  }
  try {
    if (auto server = getSelectedVpnService(ctx_)) setVpnService(*server);
  } catch (const std::exception&) {
  }
  std::optional<LoginRp> dashboard;
  try {
    dashboard = getDashboard(ctx_);
  } catch (const std::exception&) {
  }
  if (dashboard) {
    loginRp() = std::move(dashboard);
    if (auto* port = ctx_.find<DashboardStatesPort>())
      port->handleDashboardStates(false, false, false, false, *loginRp());
  }
  // No tunnel of an earlier run survives on Windows, so nothing is resumed here.
  storeStartTime("");
}

void MainController::onClose() { disconnect(lifecycleConnection_); }

void MainController::didChangeAppLifecycleState(AppLifecycleState state) {
  if (state == AppLifecycleState::resumed) startDetached(fetchPublicIp());
}

void MainController::storeStartTime(const std::string& text) {
  ctx_.get<SharedStore>().setVpnStartTime(text);
}

}  // namespace app

/*
 * Installs, starts, stops and deletes the tunnel's Windows service and reports its state as a
 * small number. Installation first takes down a service of the same name, registers this
 * executable with the switch and the config path, then waits for the running state and after that
 * for the network adapter. A guard object holds the new service until both have appeared, so a
 * failure in between takes it down again. Nothing is remembered between calls: installation,
 * removal and the state query each open the service manager anew.
 */
#include "host/awg/awg_service.h"

#include "host/executable_path.h"
#include "host/failure_text.h"
#include "host/owned/owned_service_handle.h"
#include "host/product_names.h"
#include "host/protected_config_file.h"
#include "host/text.h"
#include "host/tunnel_adapter_name.h"

namespace host {
namespace {

using platform::Platform;
namespace ws = win32_service;

// The failure text with the error captured at the failing call, before any handle is closed.
bool Fail(std::string* failure, const char* message, std::uint32_t error) {
  if (failure) *failure = std::string(message) + " (win32 error " + std::to_string(error) + ")";
  return false;
}

// A tunnel service this program created: stopped and deleted when the owner goes, unless it
// was kept.
class CreatedService {
 public:
  CreatedService(Platform& platform, Platform::ServiceHandle service)
      : platform_(platform), service_(service) {}
  CreatedService(const CreatedService&) = delete;
  CreatedService& operator=(const CreatedService&) = delete;
  ~CreatedService() {
    if (service_) StopAndDeleteService(platform_, service_);
  }
  // Clearing the handle turns the destructor into a no-op. This class never closes the handle,
  // which still belongs to the OwnedServiceHandle it came from.
  void Keep() { service_ = nullptr; }

 private:
  Platform& platform_;
  Platform::ServiceHandle service_;
};

// Looks the alias up before it checks the clock, so there is at least one lookup even if time has
// run out. With 250 ms pauses in 15000 ms that makes about 60 lookups.
bool WaitForAdapter(Platform& platform) {
  const std::u16string alias = Utf8ToUtf16(kTunnelAdapterAlias);
  const std::uint64_t start = platform.TickCount();
  for (;;) {
    if (platform.InterfaceLuidFromAlias(alias)) return true;
    if (platform.TickCount() - start >= kAdapterTimeoutMs) return false;
    platform.Sleep(kAdapterPollMs);
  }
}

}  // namespace

std::u16string TunnelServiceCommandLine(const std::u16string& program,
                                        const std::u16string& config_path) {
  // The quotes keep a path with blanks in one argument: C:\My App\x.exe and C:\My App\t.conf
  // become "C:\My App\x.exe" --tunnel-service "C:\My App\t.conf".
  return u"\"" + program + u"\" " + kTunnelServiceSwitch + u" \"" + config_path + u"\"";
}

bool InstallAndStartTunnelService(Platform& platform, const std::u16string& config_path,
                                  std::string* failure, bool* no_adapter) {
  if (no_adapter) *no_adapter = false;
  OwnedServiceHandle manager(platform, platform.ServiceManagerOpen(ws::kManagerAllAccess));
  if (!manager) return Fail(failure, "could not open the service manager", platform.LastError());

  {
    // The inner scope closes the old handle before the new service is created. Windows keeps a
    // deleted service registered while a handle to it is open, and creating the same name would
    // then fail.
    OwnedServiceHandle old(platform,
                           platform.ServiceOpen(manager.get(), kTunnelServiceName, ws::kAllAccess));
    if (old) StopAndDeleteService(platform, old.get());
  }

  const std::u16string program = ExecutablePath(platform);
  if (program.empty())
    return Fail(failure, "could not resolve executable path", platform.LastError());

  Platform::ServiceDefinition definition;
  definition.name = kTunnelServiceName;
  definition.display_name = kTunnelServiceDisplayName;
  definition.desired_access = ws::kAllAccess;
  definition.service_type = ws::kWin32OwnProcess;
  definition.start_type = ws::kDemandStart;
  definition.error_control = ws::kErrorNormal;
  definition.command_line = TunnelServiceCommandLine(program, config_path);
  // The service control manager starts these two before the tunnel service, which needs the
  // network stack.
  definition.dependencies = {u"Nsi", u"TcpIp"};
  OwnedServiceHandle service(platform, platform.ServiceCreate(manager.get(), definition));
  if (!service) return Fail(failure, "could not create the tunnel service", platform.LastError());

  // From here on a failure stops and deletes the service again, before its handle closes.
  CreatedService created(platform, service.get());
  platform.ServiceSetDescription(service.get(), kTunnelServiceDescription);
  platform.ServiceSetSidType(service.get(), ws::kSidTypeUnrestricted);

  // LastError is read while the arguments are evaluated, before the guard's destructor makes
  // service calls that could replace the value.
  if (!platform.ServiceStart(service.get()))
    return Fail(failure, "could not start the tunnel service", platform.LastError());
  if (!WaitForServiceState(platform, service.get(), ws::kRunning, kServiceRunningTimeoutMs))
    return Fail(failure, "the tunnel service did not come up");
  // A running service does not yet prove a working tunnel, so the adapter is awaited too. The
  // separate flag lets the caller tell this case from a service that never ran.
  if (!WaitForAdapter(platform)) {
    if (no_adapter) *no_adapter = true;
    return Fail(failure,
                "the tunnel service started but never created its adapter -- see awg.log "
                "next to the config");
  }
  created.Keep();
  return true;
}

bool WaitForServiceState(Platform& platform, Platform::ServiceHandle service, std::uint32_t wanted,
                         std::uint32_t timeout_ms) {
  const std::uint64_t start = platform.TickCount();
  for (;;) {
    const auto status = platform.ServiceQueryStatus(service);
    // A failed query ends the wait at once instead of being retried until the time-out.
    if (!status) return false;
    if (status->current_state == wanted) return true;
    if (platform.TickCount() - start >= timeout_ms) return false;
    // The pause is a tenth of the service's own wait hint, held between 200 and 1000 ms: a hint of
    // 0 gives 200, 5000 gives 500 and 30000 gives 1000.
    std::uint32_t pause = status->wait_hint_ms / 10;
    if (pause < 200) pause = 200;
    if (pause > 1000) pause = 1000;
    platform.Sleep(pause);
  }
}

bool StopAndDeleteService(Platform& platform, Platform::ServiceHandle service) {
  const auto status = platform.ServiceQueryStatus(service);
  // When the status can't be read the stop is skipped and deletion is still tried. The result of
  // the wait is not used either, because Windows accepts the deletion of a running service and
  // removes it once it has stopped and its handles are closed.
  if (status && status->current_state != ws::kStopped) {
    platform.ServiceControlStop(service);
    WaitForServiceState(platform, service, ws::kStopped, kServiceStopTimeoutMs);
  }
  if (platform.ServiceDelete(service)) return true;
  return platform.LastError() == ws::kMarkedForDelete;
}

bool RemoveTunnelService(Platform& platform, std::string* failure) {
  OwnedServiceHandle manager(platform, platform.ServiceManagerOpen(ws::kManagerAllAccess));
  if (!manager) return Fail(failure, "could not open the service manager", platform.LastError());
  OwnedServiceHandle service(
      platform, platform.ServiceOpen(manager.get(), kTunnelServiceName, ws::kAllAccess));
  if (!service) return true;
  if (!StopAndDeleteService(platform, service.get()))
    return Fail(failure, "could not stop the tunnel service", platform.LastError());
  return true;
}

void RemoveLeftoverTunnel(Platform& platform) {
  // A null failure pointer is allowed, since Fail checks it. The config file is removed whatever
  // this call returns.
  RemoveTunnelService(platform, nullptr);
  if (const auto folder = ProtectedDataFolderPath(platform))
    platform.RemoveProtectedFile(*folder + kTunnelConfigFile);
}

int QueryTunnelServiceState(Platform& platform) {
  // Only the rights to connect and to read the status are requested here, so this question needs
  // far less access than installing or removing.
  OwnedServiceHandle manager(platform, platform.ServiceManagerOpen(ws::kManagerConnect));
  if (!manager) return 0;
  OwnedServiceHandle service(
      platform, platform.ServiceOpen(manager.get(), kTunnelServiceName, ws::kQueryStatus));
  if (!service) return 0;
  const auto status = platform.ServiceQueryStatus(service.get());
  if (!status) return 0;
  switch (status->current_state) {
    case ws::kStartPending:
    case ws::kContinuePending:
      return 1;
    case ws::kRunning:
      return 2;
    // Stopped, stop pending and the paused states end up here as well.
    default:
      return 0;
  }
}

}  // namespace host

#include "host/awg/awg_service.h"

#include "host/executable_path.h"
#include "host/failure_text.h"
#include "host/product_names.h"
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

// Closes the handle when it goes.
class ServiceHandle {
 public:
  ServiceHandle(Platform& platform, Platform::ServiceHandle handle)
      : platform_(platform), handle_(handle) {}
  ~ServiceHandle() { platform_.ServiceClose(handle_); }
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  Platform::ServiceHandle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  Platform& platform_;
  Platform::ServiceHandle handle_;
};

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
  return u"\"" + program + u"\" " + kTunnelServiceSwitch + u" \"" + config_path + u"\"";
}

bool InstallAndStartTunnelService(Platform& platform, const std::u16string& config_path,
                                  std::string* failure) {
  ServiceHandle manager(platform, platform.ServiceManagerOpen(ws::kManagerAllAccess));
  if (!manager) return Fail(failure, "could not open the service manager", platform.LastError());

  {
    ServiceHandle old(platform,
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
  definition.dependencies = {u"Nsi", u"TcpIp"};
  ServiceHandle service(platform, platform.ServiceCreate(manager.get(), definition));
  if (!service) return Fail(failure, "could not create the tunnel service", platform.LastError());

  platform.ServiceSetDescription(service.get(), kTunnelServiceDescription);
  platform.ServiceSetSidType(service.get(), ws::kSidTypeUnrestricted);

  if (!platform.ServiceStart(service.get())) {
    const std::uint32_t error = platform.LastError();
    StopAndDeleteService(platform, service.get());
    return Fail(failure, "could not start the tunnel service", error);
  }
  if (!WaitForServiceState(platform, service.get(), ws::kRunning, kServiceRunningTimeoutMs)) {
    StopAndDeleteService(platform, service.get());
    return Fail(failure, "the tunnel service did not come up");
  }
  if (!WaitForAdapter(platform)) {
    StopAndDeleteService(platform, service.get());
    return Fail(failure,
                "the tunnel service started but never created its adapter -- see awg.log "
                "next to the config");
  }
  return true;
}

bool WaitForServiceState(Platform& platform, Platform::ServiceHandle service, std::uint32_t wanted,
                         std::uint32_t timeout_ms) {
  const std::uint64_t start = platform.TickCount();
  for (;;) {
    const auto status = platform.ServiceQueryStatus(service);
    if (!status) return false;
    if (status->current_state == wanted) return true;
    if (platform.TickCount() - start >= timeout_ms) return false;
    std::uint32_t pause = status->wait_hint_ms / 10;
    if (pause < 200) pause = 200;
    if (pause > 1000) pause = 1000;
    platform.Sleep(pause);
  }
}

bool StopAndDeleteService(Platform& platform, Platform::ServiceHandle service) {
  const auto status = platform.ServiceQueryStatus(service);
  if (status && status->current_state != ws::kStopped) {
    platform.ServiceControlStop(service);
    WaitForServiceState(platform, service, ws::kStopped, kServiceStopTimeoutMs);
  }
  if (platform.ServiceDelete(service)) return true;
  return platform.LastError() == ws::kMarkedForDelete;
}

bool RemoveTunnelService(Platform& platform, std::string* failure) {
  ServiceHandle manager(platform, platform.ServiceManagerOpen(ws::kManagerAllAccess));
  if (!manager) return Fail(failure, "could not open the service manager", platform.LastError());
  ServiceHandle service(platform,
                        platform.ServiceOpen(manager.get(), kTunnelServiceName, ws::kAllAccess));
  if (!service) return true;
  if (!StopAndDeleteService(platform, service.get()))
    return Fail(failure, "could not stop the tunnel service", platform.LastError());
  return true;
}

void RemoveLeftoverTunnel(Platform& platform) {
  RemoveTunnelService(platform, nullptr);
  if (const auto folder = platform.LocalAppDataFolder())
    platform.RemoveFile(*folder + kProductFolder + kTunnelConfigFile);
}

int QueryTunnelServiceState(Platform& platform) {
  ServiceHandle manager(platform, platform.ServiceManagerOpen(ws::kManagerConnect));
  if (!manager) return 0;
  ServiceHandle service(platform,
                        platform.ServiceOpen(manager.get(), kTunnelServiceName, ws::kQueryStatus));
  if (!service) return 0;
  const auto status = platform.ServiceQueryStatus(service.get());
  if (!status) return 0;
  switch (status->current_state) {
    case ws::kStartPending:
    case ws::kContinuePending:
      return 1;
    case ws::kRunning:
      return 2;
    default:
      return 0;
  }
}

}  // namespace host

#pragma once

#include <cstdint>
#include <string>

#include "host/platform/platform.h"

namespace host {

inline constexpr char16_t kTunnelServiceName[] = u"OrvantaTunnel";
inline constexpr char16_t kTunnelServiceDisplayName[] = u"Orvanta VPN (tunnel)";
inline constexpr char16_t kTunnelServiceDescription[] = u"Manages the Orvanta VPN tunnel.";
inline constexpr char16_t kTunnelServiceSwitch[] = u"--tunnel-service";

// The Win32 values the tunnel service control uses.
namespace win32_service {
inline constexpr std::uint32_t kManagerConnect = 0x0001;
inline constexpr std::uint32_t kManagerAllAccess = 0xF003F;
inline constexpr std::uint32_t kQueryStatus = 0x0004;
inline constexpr std::uint32_t kAllAccess = 0xF01FF;
inline constexpr std::uint32_t kWin32OwnProcess = 0x10;
inline constexpr std::uint32_t kDemandStart = 3;
inline constexpr std::uint32_t kErrorNormal = 1;
inline constexpr std::uint32_t kSidTypeUnrestricted = 1;
inline constexpr std::uint32_t kStopped = 1;
inline constexpr std::uint32_t kStartPending = 2;
inline constexpr std::uint32_t kRunning = 4;
inline constexpr std::uint32_t kContinuePending = 5;
inline constexpr std::uint32_t kMarkedForDelete = 1072;
}  // namespace win32_service

inline constexpr std::uint32_t kServiceRunningTimeoutMs = 20000;
inline constexpr std::uint32_t kServiceStopTimeoutMs = 15000;
inline constexpr std::uint32_t kAdapterTimeoutMs = 15000;
inline constexpr std::uint32_t kAdapterPollMs = 250;

// The service's command line: the quoted program path, the switch and the quoted config path.
std::u16string TunnelServiceCommandLine(const std::u16string& program,
                                        const std::u16string& config_path);

// Registers the program as the tunnel service, starts it and waits until it runs and the
// adapter "Orvanta" exists. False: `failure` says why, and no service is left behind;
// `no_adapter` is set when the service ran but its adapter never appeared in the wait.
bool InstallAndStartTunnelService(platform::Platform& platform, const std::u16string& config_path,
                                  std::string* failure, bool* no_adapter = nullptr);
// Polls the service's status until it is `wanted` or `timeout_ms` have passed (queried at least
// once); false when the time ran out or a query failed.
bool WaitForServiceState(platform::Platform& platform, platform::Platform::ServiceHandle service,
                         std::uint32_t wanted, std::uint32_t timeout_ms);
// Stops the service (waiting up to 15 s) and deletes it; true when deleted or marked so.
bool StopAndDeleteService(platform::Platform& platform, platform::Platform::ServiceHandle service);
// True when no tunnel service is left.
bool RemoveTunnelService(platform::Platform& platform, std::string* failure);
// Removes a leftover service and the protected configuration file, silently.
void RemoveLeftoverTunnel(platform::Platform& platform);
// 0 none or stopped (or anything else), 1 start or continue pending, 2 running.
int QueryTunnelServiceState(platform::Platform& platform);

}  // namespace host

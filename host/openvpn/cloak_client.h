#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "host/openvpn/openvpn_config_model.h"
#include "host/openvpn/openvpn_failure.h"
#include "host/owned/owned_exclusion_routes.h"
#include "host/owned/owned_file.h"
#include "host/owned/owned_process.h"
#include "host/platform/platform.h"
#include "host/routes.h"

namespace host {

inline constexpr std::uint32_t kCloakStartWaitMs = 400;

// The host and port of the first "remote" directive that names a host, in a connection block or
// not, as openvpn takes them ("127.0.0.1" and "1194" without one, or for what it leaves out).
void FirstRemoteEndpoint(const OpenVpnConfig& config, std::string* host, std::string* port);

// A running ck-client.exe and what it was given: its exclusion routes and its JSON file. When
// the owner goes, the client ends first, then the file and the routes go.
struct CloakClient {
  OwnedExclusionRoutes routes;
  OwnedFile json;
  OwnedProcess process;
};

// Starts ck-client.exe from `executable_directory` in `job` for the Cloak object of an
// envelope, in front of the endpoint that `openvpn_config` connects to, after exclusion routes
// to the Cloak server. Nothing when the client runs: `client` then owns it. Otherwise why not,
// and no client, no Cloak JSON file and no route of this call is left.
OpenVpnOutcome StartCloakClient(platform::Platform& platform, Routes& routes,
                                const nlohmann::ordered_json& cloak,
                                const OpenVpnConfig& openvpn_config,
                                const std::u16string& executable_directory,
                                platform::Platform::JobHandle job, CloakClient* client);

}  // namespace host

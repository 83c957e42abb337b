#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "host/platform/platform.h"
#include "host/routes.h"

namespace host {

inline constexpr std::uint32_t kCloakStartWaitMs = 400;

// The host and port of the first "remote " directive of an OpenVPN configuration ("127.0.0.1"
// and "1194" without one, or for what it leaves out). Its words are split at blanks, with
// quotation marks and backslashes kept as they stand.
void FirstRemoteEndpoint(std::string_view config, std::string* host, std::string* port);

// Starts ck-client.exe from `executable_directory` in `job` for the Cloak object of an
// envelope, in front of the endpoint that `openvpn_config` connects to, after exclusion routes
// to the Cloak server. On true the client runs and `process` and `json_path` are set. On false
// `error` says why, and no client, no Cloak JSON file and no route of this call is left.
bool StartCloakClient(platform::Platform& platform, Routes& routes,
                      const nlohmann::ordered_json& cloak, std::string_view openvpn_config,
                      const std::u16string& executable_directory, platform::Platform::JobHandle job,
                      platform::Platform::ProcessHandle* process, std::u16string* json_path,
                      std::string* error);

}  // namespace host

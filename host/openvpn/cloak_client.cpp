/*
 * Turns a base64 Cloak configuration into a running ck-client.exe. StartCloakClient decodes and
 * parses it, takes the local endpoint from the OpenVPN configuration through FirstRemoteEndpoint,
 * and checks each value that goes on the command line before it touches routes, files or
 * processes. From then on a local CloakClient owns what is acquired, so an early return undoes it.
 * The caller's `client` is written only once everything has succeeded.
 */
#include "host/openvpn/cloak_client.h"

#include <vector>

#include "host/openvpn/child_environment.h"
#include "host/openvpn/json_string_member.h"
#include "host/openvpn/launch_hidden_in_job.h"
#include "host/product_names.h"
#include "host/protected_config_file.h"
#include "host/text.h"
#include "host/xray/bounded_json.h"

namespace host {
namespace {

bool IsPort(const std::string& text) {
  // Five digits at most keep the sum at 99999 or below, so it can't overflow; "0" and "65536" fail
  // the range check at the end.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

// It stands unquoted on a command line: no blanks, quotation marks or control characters, and
// no leading "-", which would make it an option.
bool IsHost(const std::string& text) {
  if (text.empty() || text.front() == '-') return false;
  for (const char c : text) {
    // Compared as unsigned, since a plain char may be negative for bytes from 0x80 up and would
    // then count as a control character.
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7F || c == '"' || c == '\'') return false;
  }
  return true;
}

bool IsProxyMethod(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// Writes the defaults first and overwrites them from the first usable "remote", taking top-level
// lines and connection blocks in the order of the entries. "remote a" gives "a" and "1194",
// "remote a 443" gives "a" and "443"; further words are ignored, and a "remote" without words is
// passed over.
void FirstRemoteEndpoint(const OpenVpnConfig& config, std::string* host, std::string* port) {
  *host = "127.0.0.1";
  *port = "1194";
  const auto take = [&](const OpenVpnDirective& directive) {
    if (directive.name != "remote" || directive.args.empty()) return false;
    *host = directive.args[0];
    if (directive.args.size() >= 2) *port = directive.args[1];
    return true;
  };
  for (const auto& entry : config.entries) {
    if (const auto* directive = std::get_if<OpenVpnDirective>(&entry)) {
      if (take(*directive)) return;
    } else if (const auto* connection = std::get_if<OpenVpnConnectionBlock>(&entry)) {
      for (const auto& directive : connection->directives) {
        if (take(directive)) return;
      }
    }
  }
}

OpenVpnOutcome StartCloakClient(platform::Platform& platform, Routes& routes,
                                const nlohmann::ordered_json& cloak,
                                const OpenVpnConfig& openvpn_config,
                                const std::u16string& executable_directory,
                                platform::Platform::JobHandle job, CloakClient* client) {
  using F = OpenVpnFailure;
  const auto encoded = JsonStringMember(cloak, "config");
  if (!encoded || encoded->empty()) return Failed(F::kCloakConfigEmpty);
  const std::string decoded = platform.DecodeBase64(*encoded);
  if (decoded.empty()) return Failed(F::kCloakConfigNotBase64);
  auto object = ParseBoundedJson(decoded);
  if (!object.is_object()) return Failed(F::kCloakConfigNotObject);

  // Must come before the reads below: JsonStringMember returns nothing for such a number, and
  // value_or would then quietly put the default in its place, such as port 443 for an oversized
  // RemotePort.
  for (const char* name : {"RemoteHost", "RemotePort", "ProxyMethod"}) {
    if (IsOversizedNumberMember(object, name)) return Failed(F::kCloakValueOutOfRange, name);
  }
  const std::string remote_host = JsonStringMember(object, "RemoteHost").value_or("");
  const std::string remote_port = JsonStringMember(object, "RemotePort").value_or("443");
  const std::string proxy_method = JsonStringMember(object, "ProxyMethod").value_or("openvpn");
  if (remote_host.empty()) return Failed(F::kCloakNoRemoteHost);

  std::string local_host;
  std::string local_port;
  FirstRemoteEndpoint(openvpn_config, &local_host, &local_port);

  // Each value stands unquoted on ck-client's command line.
  if (!IsHost(remote_host)) return Failed(F::kCloakRemoteHostInvalid);
  if (!IsPort(remote_port)) return Failed(F::kCloakRemotePortInvalid);
  if (!IsProxyMethod(proxy_method)) return Failed(F::kCloakProxyMethodInvalid);
  if (!IsHost(local_host)) return Failed(F::kRemoteHostInvalid);
  if (!IsPort(local_port)) return Failed(F::kRemotePortInvalid);

  // Acquired in this order; on a failure each goes again as this scope ends.
  CloakClient started;
  const std::vector<std::string> addresses = routes.ResolveIpv4Addresses(remote_host);
  // The owner is in place before the first route is added, so each return below also takes the
  // routes away.
  started.routes = OwnedExclusionRoutes(routes);
  for (const auto& address : addresses) routes.AddServerExclusionRoute(address);
  // The client gets an address that was just given an exclusion route, not the name, which could
  // resolve to another one later. The name is passed on only when nothing was resolved.
  const std::string server = addresses.empty() ? remote_host : addresses.front();

  // Replaces any LocalHost or LocalPort that the decoded object brought along, so the file and the
  // command line agree.
  object["LocalHost"] = local_host;
  object["LocalPort"] = local_port;
  // Compact output. The `replace` handler puts U+FFFD in place of invalid UTF-8, where the default
  // handler would throw.
  const std::string text =
      object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

  std::string write_error;
  started.json =
      OwnedFile(platform, WriteProtectedConfigFile(platform, kCloakConfigFile, text, &write_error));
  if (!started.json) return Failed(F::kCloakConfigNotWritten, std::move(write_error));
  // Refers into `started`, so it must not be used after the move at the end.
  const std::u16string& path = started.json.path();

  // The two paths are quoted because they may hold blanks; the other values stand bare and rely on
  // the checks above.
  const std::u16string command_line =
      u"\"" + executable_directory + u"\\ck-client.exe\" -c \"" + path + u"\" -i " +
      Utf8ToUtf16(local_host) + u" -l " + Utf8ToUtf16(local_port) + u" -s " + Utf8ToUtf16(server) +
      u" -p " + Utf8ToUtf16(remote_port) + u" -proxy " + Utf8ToUtf16(proxy_method);
  const auto environment = ChildEnvironment(platform);
  if (!environment) return Failed(F::kCloakNotStarted);
  started.process =
      LaunchHiddenInJob(platform, command_line, executable_directory, *environment, job);
  if (!started.process) return Failed(F::kCloakNotStarted);
  // Blocks the calling thread for 400 ms, so that the client has had time to start when the caller
  // goes on.
  platform.Sleep(kCloakStartWaitMs);
  *client = std::move(started);
  return std::nullopt;
}

}  // namespace host

// What openvpn.exe's management interface sends, and the server's OpenVPN configuration as the
// engine reads it (refused directives, the first remote endpoint).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/openvpn/cloak_client.h"
#include "host/openvpn/config_directives.h"
#include "host/openvpn/management_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first byte sets the size of the receives the text arrives in.
  const std::size_t chunk = size > 0 ? 1 + data[0] % 64 : 1;
  host::ManagementLineReader reader;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size(); at += chunk) {
    reader.Append(text.substr(at, chunk), [&](std::string_view line) {
      host::ClassifyManagementLine(line);
      ++lines;
    });
    if (reader.pending().size() > host::ManagementLineReader::kMaxLineBytes) __builtin_trap();
  }
  host::RefusedOpenVpnDirective(text);
  std::string host_name, port;
  host::FirstRemoteEndpoint(text, &host_name, &port);
  return 0;
}

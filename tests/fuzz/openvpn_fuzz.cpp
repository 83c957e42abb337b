// What openvpn.exe's management interface sends, and the server's OpenVPN configuration as the
// engine reads it (the model, the first remote endpoint) and writes it for openvpn.exe: what it
// writes reads back as the same model and writes again the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/openvpn/cloak_client.h"
#include "host/openvpn/management_lines.h"
#include "host/openvpn/openvpn_config_model.h"
#include "host/openvpn/openvpn_config_writer.h"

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
  host::OpenVpnConfig config;
  if (host::ParseOpenVpnConfig(text, &config)) return 0;
  std::string host_name, port;
  host::FirstRemoteEndpoint(config, &host_name, &port);
  const host::WipedText written = host::WriteOpenVpnConfig(config);
  host::OpenVpnConfig again;
  if (host::ParseOpenVpnConfig(written.str(), &again)) __builtin_trap();
  if (!(again == config)) __builtin_trap();
  if (host::WriteOpenVpnConfig(again).str() != written.str()) __builtin_trap();
  return 0;
}

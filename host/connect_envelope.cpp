/*
 * Pulls the protocol name out of a JSON envelope without throwing: malformed text parses to a
 * discarded value, which the is_object() test turns away.
 */
#include "host/connect_envelope.h"

#include <nlohmann/json.hpp>

namespace host {

std::string ReadEnvelopeProtocol(const std::string& envelope) {
  auto json = nlohmann::json::parse(envelope, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return {};
  auto it = json.find("protocol");
  if (it == json.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace host

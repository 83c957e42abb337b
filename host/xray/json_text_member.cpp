/*
 * Reads one member of a JSON object as text, giving nothing for a value that is not an object.
 */
#include "host/xray/json_text_member.h"

namespace host {

std::optional<std::string> JsonTextMember(const nlohmann::ordered_json& object, const char* name) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(name);
  if (it == object.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  // Unsigned is tested first because is_number_integer is true for it too, and values above the
  // signed range would turn negative.
  if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  return std::nullopt;
}

}  // namespace host

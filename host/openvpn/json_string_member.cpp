/*
 * Reads members of a JSON object as text without throwing on an unexpected kind.
 */
#include "host/openvpn/json_string_member.h"

#include <cstdint>
#include <limits>

namespace host {

// 9223372036854775807 still fits the signed range; 9223372036854775808 is the first value reported
// as oversized.
bool IsOversizedNumberMember(const nlohmann::ordered_json& value, const char* name) {
  if (!value.is_object()) return false;
  const auto it = value.find(name);
  return it != value.end() && it->is_number_unsigned() &&
         it->get<std::uint64_t>() >
             static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

std::optional<std::string> JsonStringMember(const nlohmann::ordered_json& value, const char* name) {
  if (!value.is_object()) return std::nullopt;
  const auto it = value.find(name);
  if (it == value.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  // Must come before the signed read below, which would turn such a number negative. A number with
  // a fraction or exponent is no integer and gives nothing.
  if (IsOversizedNumberMember(value, name)) return std::nullopt;
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  return std::nullopt;
}

}  // namespace host

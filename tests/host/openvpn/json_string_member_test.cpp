/*
 * Checks that a JSON member is read as text only when it is a string or an integer that fits in a
 * signed 64-bit number; other kinds, and missing members, give nothing.
 */
#include "host/openvpn/json_string_member.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

TEST(JsonStringMemberTest, TextsAndIntegersOnly) {
  // "max" is 2^63 - 1, the largest value accepted, and "big" is one more, so the pair marks the
  // exact limit.
  const Json object = Json::parse(
      R"({"t":"abc","e":"","i":12,"n":-5,"max":9223372036854775807,"big":9223372036854775808,
          "huge":18446744073709551615,"r":1.5,"b":true,"z":null,"o":{},"a":[]})");
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"t", "abc"},
      {"e", ""},
      {"i", "12"},
      {"n", "-5"},
      {"max", "9223372036854775807"},
      {"big", std::nullopt},
      {"huge", std::nullopt},
      {"r", std::nullopt},
      {"b", std::nullopt},
      {"z", std::nullopt},
      {"o", std::nullopt},
      {"a", std::nullopt},
      {"missing", std::nullopt},
  };
  for (const auto& [name, value] : cases)
    EXPECT_EQ(host::JsonStringMember(object, name), value) << name;
  EXPECT_TRUE(host::IsOversizedNumberMember(object, "big"));
  EXPECT_FALSE(host::IsOversizedNumberMember(object, "max"));
  // A value that is not an object has no members, so even an array with an element 0 gives
  // nothing.
  EXPECT_EQ(host::JsonStringMember(Json::array({1}), "0"), std::nullopt);
  EXPECT_EQ(host::JsonStringMember(Json("x"), "x"), std::nullopt);
}

}  // namespace

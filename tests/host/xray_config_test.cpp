/*
 * Pins down the pure functions that read and complete a core configuration, mostly as tables of
 * input and expected result. The readers fall back to a default or an empty optional when a member
 * is absent or has the wrong type. The completion step builds on them, adding the tunnel inbound
 * and replacing the log settings, while the bounded parser decides which documents are parsed at
 * all.
 */
#include "host/xray/xray_config.h"

#include <gtest/gtest.h>

#include "host/xray/bounded_json.h"
#include "host/xray/json_text_member.h"

namespace {

using host::XrayJson;

XrayJson Parse(const char* text) { return XrayJson::parse(text); }

TEST(JsonTextMember, ReadsStringsAndIntegersOnly) {
  // The value of "u" is 2^64 - 1, which does not fit a signed 64-bit integer, so it must be
  // converted to text as unsigned.
  const auto object = Parse(
      R"({"s":"x","i":-12,"u":18446744073709551615,"f":1.5,"b":true,"n":null,"o":{},"a":[]})");
  EXPECT_EQ(host::JsonTextMember(object, "s"), "x");
  EXPECT_EQ(host::JsonTextMember(object, "i"), "-12");
  EXPECT_EQ(host::JsonTextMember(object, "u"), "18446744073709551615");
  for (const char* name : {"f", "b", "n", "o", "a", "missing"})
    EXPECT_EQ(host::JsonTextMember(object, name), std::nullopt) << name;
  // A document that is an array has no members to look up and gives the same empty result as a
  // missing name.
  EXPECT_EQ(host::JsonTextMember(Parse("[1]"), "s"), std::nullopt);
}

TEST(FindSocksInboundPort, Table) {
  // Zero means that no usable port was found. An entry with an unusable port does not end the
  // search: after 1.5 the next inbound's 7 is taken. The range is left to the caller, so 70000 and
  // -5 come back as they are. 4294977296 is 2^32 + 10000 and would turn into 10000 if it were cut
  // to 32 bits.
  struct Case {
    const char* config;
    std::int64_t port;
  } cases[] = {
      {R"({})", 0},
      {R"({"inbounds":{}})", 0},
      {R"({"inbounds":[{"protocol":"http","port":8080}]})", 0},
      {R"({"inbounds":[{"protocol":"socks","port":10808}]})", 10808},
      {R"({"inbounds":[{"protocol":"socks5","port":"10808"}]})", 10808},
      {R"({"inbounds":[{"protocol":"socks","port":" +42abc"}]})", 42},
      {R"({"inbounds":[{"protocol":"socks","port":"abc"}]})", 0},
      {R"({"inbounds":[{"protocol":"socks","port":1.5},{"protocol":"socks","port":7}]})", 7},
      {R"({"inbounds":[{"protocol":"socks"},{"protocol":"socks","port":9}]})", 9},
      {R"({"inbounds":[{"protocol":"socks","port":70000}]})", 70000},
      {R"({"inbounds":[{"protocol":"socks","port":"4294977296"}]})", 4294977296},
      {R"({"inbounds":[{"protocol":"socks","port":-5}]})", -5},
      {R"({"inbounds":[{"protocol":"http","port":1},{"protocol":"socks","port":2}]})", 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::FindSocksInboundPort(Parse(c.config)), c.port) << c.config;
}

TEST(WireguardOutboundMtu, Table) {
  // The second argument, 1500, is the answer whenever no usable value exists. 576 is accepted,
  // while 500 and 1600 fall outside the range. The value must be a JSON integer: both 1400.0 and
  // the text "1300" are passed over, unlike SOCKS ports, which may be text.
  struct Case {
    const char* config;
    std::int32_t mtu;
  } cases[] = {
      {R"({})", 1500},
      {R"({"outbounds":[{"protocol":"wireguard","settings":{"mtu":1420}},
                        {"protocol":"wireguard","settings":{"mtu":1280}}]})",
       1280},
      {R"({"outbounds":[{"protocol":"wireguard","settings":{"mtu":500}}]})", 1500},
      {R"({"outbounds":[{"protocol":"wireguard","settings":{"mtu":576}}]})", 576},
      {R"({"outbounds":[{"protocol":"wireguard","settings":{"mtu":1600}}]})", 1500},
      {R"({"outbounds":[{"protocol":"wireguard","settings":{"mtu":1400.0}}]})", 1500},
      {R"({"outbounds":[{"protocol":"vless","settings":{"mtu":1300}}]})", 1500},
      {R"({"outbounds":[{"protocol":"wireguard","settings":{"mtu":"1300"}}]})", 1500},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::WireguardOutboundMtu(Parse(c.config), 1500), c.mtu) << c.config;
}

TEST(LanSharePorts, OnlyIntegerPortsOnAllAddresses) {
  const auto config = Parse(R"({"inbounds":[
      {"listen":"0.0.0.0","port":10809},{"listen":"127.0.0.1","port":10808},
      {"port":1080},{"listen":"0.0.0.0","port":"10810"},{"listen":"0.0.0.0","port":10809}]})");
  // The port given as text and the inbound without a listen address are left out. The repeated
  // 10809 stays in the list twice, so a caller must cope with duplicates.
  EXPECT_EQ(host::LanSharePorts(config), (std::vector<std::int32_t>{10809, 10809}));
}

TEST(CompleteForTun, AppendsTheTunInboundAndSilencesTheLog) {
  const auto config = Parse(R"({"log":{"access":"a.log","error":"e.log","loglevel":"debug"},
      "inbounds":[{"tag":"socks","protocol":"socks","listen":"127.0.0.1","port":10808}],
      "outbounds":[{"protocol":"wireguard","settings":{"mtu":1420}}]})");
  const auto completed = host::CompleteForTun(config, std::nullopt, std::string(), "Wi-Fi");
  // The log object is replaced as a whole: the access and error paths disappear along with the old
  // level.
  EXPECT_EQ(completed["log"].dump(), R"({"loglevel":"none"})");
  ASSERT_EQ(completed["inbounds"].size(), 2u);
  // The MTU of 1420 is taken from the WireGuard outbound, and the first DNS server, which was not
  // given, becomes 1.1.1.1. Comparing the dumped text also fixes the order of the members.
  EXPECT_EQ(completed["inbounds"][1].dump(),
            R"({"tag":"tun-in","protocol":"tun","settings":{"name":"Orvanta","desc":"Wintun",)"
            R"("mtu":1420,"gateway":["198.18.0.1/30","fc00::1/64"],"dns":["1.1.1.1",""],)"
            R"("autoSystemRoutingTable":["0.0.0.0/0","::/0"],"autoOutboundsInterface":"Wi-Fi"},)"
            R"("sniffing":{"enabled":true,"destOverride":["http","tls"],"routeOnly":false}})");
  const auto no_uplink = host::CompleteForTun(config, "9.9.9.9", std::nullopt, "");
  EXPECT_EQ(no_uplink["inbounds"][1]["settings"]["autoOutboundsInterface"], "auto");
  EXPECT_EQ(no_uplink["inbounds"][1]["settings"]["dns"].dump(), R"(["9.9.9.9","8.8.8.8"])");
}

TEST(ParsePingAnswer, Table) {
  // The number must fill everything before the colon, and the colon is required: "123" and "12a:"
  // both fail. A leading space and a minus sign are accepted. 99999999999 exceeds the 32-bit
  // maximum of 2147483647 and is refused, not wrapped.
  struct Case {
    const char* answer;
    std::optional<std::int32_t> delay;
  } cases[] = {
      {"123:ok", 123},
      {"123:", 123},
      {" 7:x", 7},
      {"-1:x", -1},
      {"12a:", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {":5", std::nullopt},
      {"a1:", std::nullopt},
      {"99999999999:", std::nullopt},
      {"123", std::nullopt},
      {"2147483647:", 2147483647},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::ParsePingAnswer(c.answer), c.delay) << c.answer;
  }
}

TEST(ParseBoundedJson, RefusesDocumentsBeyondItsBounds) {
  // Produces matching brackets, so nested(2) is "[[]]" and the depth equals the argument.
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  // Produces distinct keys, so members(2) is {"k0":0,"k1":0} and no duplicate can lower the count.
  const auto members = [](std::size_t count) {
    std::string text = "{";
    for (std::size_t i = 0; i < count; ++i)
      text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return text + "}";
  };
  struct Case {
    const char* name;
    std::string text;
    bool parsed;
  } cases[] = {
      {"at the depth bound", nested(host::kMaxJsonDepth), true},
      {"one level deeper", nested(host::kMaxJsonDepth + 1), false},
      {"far deeper", nested(200000), false},
      {"brackets inside strings do not count", "[\"" + std::string(2000, '[') + "\"]", true},
      {"escaped quote keeps the string open", "[\"\\\"" + std::string(600, '[') + "\"]", true},
      {"members at the bound", members(host::kMaxJsonObjectMembers), true},
      {"one member more", members(host::kMaxJsonObjectMembers + 1), false},
      {"not JSON", "{", false},
  };
  // A document over a bound and one with broken syntax look the same to the caller: both come back
  // as a discarded value.
  for (const auto& c : cases)
    EXPECT_EQ(!host::ParseBoundedJson(c.text).is_discarded(), c.parsed) << c.name;
}

}  // namespace

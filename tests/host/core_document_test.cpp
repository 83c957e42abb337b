#include "host/xray/core_document.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/xray/xray_config.h"

namespace {

using host::XrayFailure;
using host::XrayJson;

XrayJson Parse(const std::string& text) { return XrayJson::parse(text); }

std::vector<std::string> Members(const XrayJson& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// What a hostile text on the channel could ask of the elevated core beyond the application's
// own members: none of it reaches the core's document.
TEST(CompleteForTun, BuildsTheCoresDocumentFromTheAllowedMembersOnly) {
  const auto config = Parse(R"({
      "api":{"tag":"api","listen":"0.0.0.0:10085","services":["HandlerService"]},
      "stats":{},"policy":{"system":{"statsInboundUplink":true}},
      "reverse":{"bridges":[{"tag":"bridge","domain":"r.example"}]},
      "log":{"access":"C:/Windows/x.log"},
      "observatory":{"subjectSelector":["proxy"]},
      "fakedns":[{"ipPool":"198.18.0.0/15"}],
      "transport":{},"unknown":1,
      "inbounds":[{"tag":"socks","protocol":"socks","listen":"127.0.0.1","port":10808}],
      "outbounds":[{"protocol":"freedom","tag":"proxy"}],
      "routing":{"rules":[]},
      "dns":{"servers":["1.1.1.1"]},
      "burstObservatory":{"subjectSelector":["proxy"]}})");
  const auto completed = host::CompleteForTun(config, std::nullopt, std::nullopt, "Wi-Fi");
  EXPECT_EQ(Members(completed), (std::vector<std::string>{"inbounds", "outbounds", "routing", "dns",
                                                          "burstObservatory", "log"}));
  EXPECT_EQ(completed["inbounds"].size(), 2u);
  EXPECT_EQ(completed["inbounds"][0], config["inbounds"][0]);
  for (const char* kept : {"outbounds", "routing", "dns", "burstObservatory"})
    EXPECT_EQ(completed[kept], config[kept]) << kept;
  EXPECT_EQ(completed["log"].dump(), R"({"loglevel":"none"})");
}

TEST(CoreDocumentRefusal, Table) {
  struct Case {
    const char* name;
    std::string config;
    std::optional<XrayFailure> refusal;
  } cases[] = {
      {"the application's own",
       R"({"inbounds":[{"protocol":"socks","listen":"127.0.0.1","port":10808},
           {"protocol":"dokodemo-door","listen":"127.0.0.1","port":10853}],
           "routing":{"rules":[{"type":"field","domain":["geosite:cn","domain:ext.example",
           "full:ext-ip.example"],"ip":["geoip:private"],"outboundTag":"direct"}]},
           "dns":{"hosts":{"domain:googleapis.cn":"googleapis.com"},"servers":["8.8.8.8"]}})",
       std::nullopt},
      {"LAN share", R"({"inbounds":[{"listen":"0.0.0.0","port":10809}]})", std::nullopt},
      {"other loopback forms",
       R"({"inbounds":[{"listen":"127.3.2.1","port":1},{"listen":"::1","port":2}]})", std::nullopt},
      {"no inbounds", R"({"outbounds":[]})", std::nullopt},
      {"without listen: all addresses", R"({"inbounds":[{"protocol":"socks","port":1080}]})",
       XrayFailure::kInboundBeyondLoopback},
      {"a LAN address", R"({"inbounds":[{"listen":"192.168.1.20","port":1080}]})",
       XrayFailure::kInboundBeyondLoopback},
      {"all IPv6 addresses", R"({"inbounds":[{"listen":"::","port":1080}]})",
       XrayFailure::kInboundBeyondLoopback},
      {"a name", R"({"inbounds":[{"listen":"localhost.example","port":1080}]})",
       XrayFailure::kInboundBeyondLoopback},
      {"a socket file", R"({"inbounds":[{"listen":"@orvanta","port":0}]})",
       XrayFailure::kInboundBeyondLoopback},
      {"not an object", R"({"inbounds":["socks"]})", XrayFailure::kInboundBeyondLoopback},
      {"routing domain file",
       R"({"routing":{"rules":[{"domain":["ext:../../x.dat:tag"],"outboundTag":"p"}]}})",
       XrayFailure::kConfigNamesAssetFile},
      {"routing ip file", R"({"routing":{"rules":[{"ip":["ext-ip:x.dat:tag"]}]}})",
       XrayFailure::kConfigNamesAssetFile},
      {"capitals and blanks", R"({"routing":{"rules":[{"source":["  Ext:x.dat:tag"]}]}})",
       XrayFailure::kConfigNamesAssetFile},
      {"dns domains file",
       R"({"dns":{"servers":[{"address":"1.1.1.1","domains":["ext-domain:x.dat:t"]}]}})",
       XrayFailure::kConfigNamesAssetFile},
      {"dns hosts key", R"({"dns":{"hosts":{"ext:x.dat:t":"1.2.3.4"}}})",
       XrayFailure::kConfigNamesAssetFile},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::CoreDocumentRefusal(Parse(c.config)), c.refusal) << c.name;
}

TEST(PingCoreDocument, KeepsTheOutboundSideAndRefusesAssetFiles) {
  EXPECT_EQ(
      host::PingCoreDocument(
          R"({"api":{"services":["HandlerService"]},"inbounds":[{"listen":"0.0.0.0","port":1}],)"
          R"("reverse":{},"outbounds":[{"protocol":"freedom"}],"routing":{"rules":[]},"log":{}})"),
      R"({"outbounds":[{"protocol":"freedom"}],"routing":{"rules":[]}})");
  EXPECT_EQ(host::PingCoreDocument("{}"), "{}");
  EXPECT_EQ(host::PingCoreDocument(R"({"routing":{"rules":[{"domain":["ext:x.dat:t"]}]}})"),
            std::nullopt);
  EXPECT_EQ(host::PingCoreDocument("[]"), std::nullopt);
  EXPECT_EQ(host::PingCoreDocument("{cfg}"), std::nullopt);
}

}  // namespace

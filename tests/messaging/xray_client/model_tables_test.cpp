// The model's field tables name values their own checks take, and a document made of them is
// written out as it came: the tables the generator reads are the checks' own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "messaging/xray_client/document.h"
#include "messaging/xray_client/inbounds.h"
#include "messaging/xray_client/observatory.h"
#include "messaging/xray_client/outbounds.h"
#include "messaging/xray_client/routing.h"
#include "messaging/xray_client/stream_settings.h"
#include "tests/messaging/xray_client/document_generator.h"

namespace messaging::xray_client {
namespace {

// Every sample of `check` and of every table below it passes it unchanged.
void ExpectSamplesPass(const Check& check, const std::string& place) {
  for (const Json& sample : check.samples) {
    try {
      EXPECT_EQ(check(sample, place), sample) << place;
    } catch (const Refused& refused) {
      ADD_FAILURE() << place << " refuses its own sample " << sample.dump().substr(0, 80) << " at "
                    << refused.place();
    }
  }
  for (const Field& field : check.fields) ExpectSamplesPass(field.check, Member(place, field.name));
  if (check.item) ExpectSamplesPass(*check.item, Item(place, 0));
}

TEST(XrayClientTables, EachCheckTakesItsOwnSamples) {
  for (const OutboundProtocol& protocol : OutboundProtocols())
    ExpectSamplesPass(protocol.settings, protocol.name);
  for (const Transport& transport : Transports())
    ExpectSamplesPass(transport.settings, transport.settings_member);
  for (const Transport& security : Securities())
    ExpectSamplesPass(security.settings, security.settings_member);
  ExpectSamplesPass(SocketOptions(), "sockopt");
  ExpectSamplesPass(Mux(), "mux");
  ExpectSamplesPass(Routing(), "routing");
  ExpectSamplesPass(Dns(), "dns");
  ExpectSamplesPass(BurstObservatory(), "burstObservatory");
  ExpectSamplesPass(Sniffing(), "sniffing");
  for (const char* protocol : {"socks", "http", "dokodemo-door"})
    ExpectSamplesPass(InboundSettings(protocol), protocol);
}

// A random document of the tables is the model's own: written out as it came.
TEST(XrayClientTables, GeneratedDocumentsAreWrittenAsTheyCame) {
  const char* text = std::getenv("ORVANTA_XRAY_DOCUMENTS");
  const long count =
      text && std::strtol(text, nullptr, 10) > 0 ? std::strtol(text, nullptr, 10) : 300;
  for (long seed = 1; seed <= count && !::testing::Test::HasFailure(); ++seed) {
    test::DocumentGenerator generator(static_cast<std::uint64_t>(seed));
    Json document = generator.ServerDocument();
    document["burstObservatory"] = generator.Value(BurstObservatory());
    try {
      EXPECT_EQ(Document(document, true), document) << "seed " << seed;
    } catch (const Refused& refused) {
      ADD_FAILURE() << "seed " << seed << " refused at " << refused.place();
    }
  }
}

// A lone text is a list of one where the core reads it so, and kept alone.
TEST(XrayClientTables, LoneTextsWhereTheCoreTakesThem) {
  const Json routing = Json::parse(
      R"({"rules":[{"domain":"geosite:cn","ip":"10.0.0.0/8","inboundTag":"socks","protocol":"bittorrent","source":"1.2.3.4","user":"u","network":["tcp","udp"],"outboundTag":"direct"}],"balancers":[{"tag":"b","selector":"proxy"}]})");
  EXPECT_EQ(Routing()(routing, "routing"), routing);
  const Json tls = Json::parse(R"({"alpn":"h2"})");
  EXPECT_EQ(Securities()[1].settings(tls, "tls"), tls);
  // A list names each network alone; one text may join them (found by the generator: a list
  // of the joined forms).
  const Check& rule = RoutingRule();
  for (const char* network : {R"("tcp, udp")", R"(["udp","tcp"])", R"("udp")"})
    EXPECT_NO_THROW(rule(Json::parse(std::string(R"({"network":)") + network + "}"), "r"));
  for (const char* network : {R"(["tcp,udp"])", R"(["tcp","udp","tcp"])", R"("tcp;udp")"})
    EXPECT_THROW(rule(Json::parse(std::string(R"({"network":)") + network + "}"), "r"), Refused);
  // The core reads no lone text as a DNS server's domains.
  EXPECT_THROW(
      Dns()(Json::parse(R"({"servers":[{"address":"1.1.1.1","domains":"geosite:cn"}]})"), "dns"),
      Refused);
}

}  // namespace
}  // namespace messaging::xray_client

namespace messaging::xray_client {
namespace {

// A rule keeps every condition it has: without one it would send more traffic where it says.
TEST(XrayClientTables, RulesKeepEveryCondition) {
  for (const char* condition :
       {R"("domain":"a.example")", R"("ip":["1.2.3.4"])", R"("port":"443")", R"("sourcePort":53)",
        R"("network":"udp")", R"("source":"10.0.0.0/8")", R"("sourceIP":["10.0.0.1"])",
        R"("user":"a@b")", R"("inboundTag":"socks")", R"("protocol":["bittorrent"])",
        R"("localIP":"192.168.1.7")", R"("localPort":"10808")", R"("vlessRoute":"1-2")",
        R"("attrs":{":method":"GET"})", R"("process":["game.exe"])"}) {
    const Json rule = Json::parse(std::string("{") + condition + R"(,"outboundTag":"block"})");
    EXPECT_EQ(RoutingRule()(rule, "rule"), rule) << condition;
  }
}

}  // namespace
}  // namespace messaging::xray_client

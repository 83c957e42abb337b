// The Xray client document is one model, compiled into both sides: whatever the application
// builds from a server's data, the Windows program takes as it is, and what one refuses the
// other refuses too. Documents come from the dashboard's templates and, at random, from the
// model's own field tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/logic/tunnel_bridge/server_config_reduction.h"
#include "app/logic/tunnel_bridge/v2_config_injector.h"
#include "app/logic/tunnel_bridge/v2ray_channel.h"
#include "app/logic/tunnel_bridge/xray_client_model.h"
#include "host/xray/core_document.h"
#include "messaging/xray_client/observatory.h"
#include "tests/app/logic/logic_fixture.h"
#include "tests/fixtures/test_backend/demo_dashboard.h"
#include "tests/messaging/xray_client/document_generator.h"

namespace app {
namespace {

namespace model = messaging::xray_client;

// The outbounds of the dashboard's templates (each server's whole configuration is made of some
// of them), the demo backend's among them.
std::vector<Json> TemplateOutbounds() {
  std::vector<Json> outbounds;
  // The texts vary the spelling as well as the protocol. Most servers stand under vnext or
  // servers, but the xhttp one puts address, port and id straight into settings; alpn is a single
  // string where a list could stand.
  for (
      const char* text : {
          R"({"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"srv.example","port":443,"users":[{"id":"u-1","encryption":"none","flow":"xtls-rprx-vision","level":0}]}]},"streamSettings":{"network":"tcp","security":"reality","realitySettings":{"serverName":"www.example.com","fingerprint":"chrome","publicKey":"Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw","shortId":"6ba85179e30d4fc2","spiderX":"/"}},"mux":{"enabled":false,"concurrency":-1}})",
          R"({"protocol":"vmess","tag":"ws","settings":{"vnext":[{"address":"cdn.example","port":443,"users":[{"id":"u-2","alterId":0,"security":"auto"}]}]},"streamSettings":{"network":"ws","security":"tls","wsSettings":{"path":"/ws?ed=2048","headers":{"Host":"cdn.example"}},"tlsSettings":{"serverName":"cdn.example","alpn":"h2","fingerprint":"chrome","allowInsecure":false}}})",
          R"({"protocol":"trojan","tag":"grpc","settings":{"servers":[{"address":"t.example","port":443,"password":"secret-pass"}]},"streamSettings":{"network":"grpc","security":"tls","grpcSettings":{"serviceName":"tun","multiMode":true},"tlsSettings":{"serverName":"t.example","certificates":[{"usage":"verify","certificate":["-----BEGIN CERTIFICATE-----","MIIB","-----END CERTIFICATE-----"]}]}}})",
          R"({"protocol":"vless","tag":"h2","settings":{"vnext":[{"address":"h.example","port":443,"users":[{"id":"u-3","encryption":"none"}]}]},"streamSettings":{"network":"h2","security":"tls","httpSettings":{"host":"h.example","path":"/h2"}}})",
          R"({"protocol":"vless","tag":"up","settings":{"vnext":[{"address":"u.example","port":80,"users":[{"id":"u-4","encryption":"none"}]}]},"streamSettings":{"network":"httpupgrade","httpupgradeSettings":{"path":"/up","host":"u.example"}}})",
          R"({"protocol":"vless","tag":"xh","settings":{"address":"x.example","port":443,"id":"u-5","encryption":"none"},"streamSettings":{"network":"xhttp","security":"tls","xhttpSettings":{"path":"/xh","mode":"packet-up","host":"x.example"},"tlsSettings":{"serverName":"x.example"}}})",
          R"({"protocol":"vmess","tag":"tcp-http","settings":{"vnext":[{"address":"p.example","port":80,"users":[{"id":"u-6"}]}]},"streamSettings":{"network":"tcp","tcpSettings":{"header":{"type":"http","request":{"version":"1.1","method":"GET","path":"/","headers":{"Host":"p.example"}}}}}})",
          R"({"protocol":"shadowsocks","tag":"ss","settings":{"servers":[{"address":"1.2.3.4","port":8388,"method":"2022-blake3-aes-128-gcm","password":"YWJjZGVmZ2hpamtsbW5vcA==","uot":true,"UoTVersion":0}]}})",
          R"({"protocol":"freedom","tag":"fragment","settings":{"domainStrategy":"AsIs","fragment":{"packets":"tlshello","length":"100-200","interval":"10-20"}}})",
          R"({"protocol":"freedom","tag":"dns-local","settings":{"redirect":"LOCAL_DNS_IP:53"}})",
          R"({"protocol":"wireguard","tag":"warp","settings":{"secretKey":"$private_key","address":["172.16.0.2/32","2606:4700:110:8a36::1/128"],"peers":[{"publicKey":"bmXOC+F1FxEMF9dyiK2H5/1SUtzH0JuVo51h2wPfgyo=","endpoint":"engage.cloudflareclient.com:2408","allowedIPs":["0.0.0.0/0","::/0"]}],"mtu":1280,"reserved":[0,0,0]}})",
          R"({"protocol":"dns","tag":"dns-out","settings":{"network":"udp","address":"LOCAL_DNS_IP","port":53}})",
          R"({"protocol":"blackhole","tag":"block","settings":{"response":{"type":"http"}}})",
      })
    outbounds.push_back(json::parse(text));
  // An ML-KEM client key alone is about 1,580 characters.
  Json mlkem = outbounds[0];
  mlkem["tag"] = "mlkem";
  // The fixed prefix has 31 characters, so the value is 1931 long: well above a real key, yet
  // under the 2048 bytes past which RefusedClassesAreRefusedByBoth expects a refusal.
  mlkem["settings"]["vnext"][0]["users"][0]["encryption"] =
      "mlkem768x25519plus.native.0rtt." + std::string(1900, 'A');
  outbounds.push_back(std::move(mlkem));
  // The demo backend's servers.
  const Json dashboard =
      json::parse(testing::demoDashboardJson("http://127.0.0.1:1").toStdString());
  // Walks the whole dashboard with an explicit stack, so servers are found at whatever depth they
  // stand. The pointers lead into dashboard, which is const and outlives the loop, so they stay
  // valid while outbounds grows.
  std::vector<const Json*> pending{&dashboard};
  while (!pending.empty()) {
    const Json* next = pending.back();
    pending.pop_back();
    if (next->is_object()) {
      const auto kind = next->find("protocol_type");
      const auto authorization = next->find("authorization_string");
      // The test for the missing member comes before the dereference. An object counts as a server
      // of this kind only when it has both members; the items of its authorization_string are then
      // copied as outbounds.
      if (kind != next->end() && *kind == "v2ray_protocol" && authorization != next->end()) {
        for (const Json& outbound : *authorization) outbounds.push_back(outbound);
      }
      // Goes on into the members of a matching object too, so a server nested in another one is
      // not missed. Strings, numbers and other plain values match neither branch and end there.
      for (const auto& [key, value] : next->items()) pending.push_back(&value);
    } else if (next->is_array()) {
      for (const Json& item : *next) pending.push_back(&item);
    }
  }
  return outbounds;
}

// Mixes lists with single strings for domain and inboundTag, and names outbounds by tag. CheckSeed
// sets it beside randomly drawn outbounds without matching the tags, so a rule that names an
// absent outbound has to pass both sides.
constexpr auto kTemplateRouting =
    R"({"domainStrategy":"IPIfNonMatch","rules":[{"type":"field","port":53,"network":"udp","outboundTag":"dns-out"},{"type":"field","domain":["geosite:category-ads-all","geosite:google@cn","geosite:cn.gov","regexp:^ads\\.","domain:ir"],"outboundTag":"block"},{"type":"field","domain":"geosite:private","outboundTag":"direct"},{"type":"field","ip":["geoip:private","geoip:!ir","10.0.0.0/8","fd00::/8"],"outboundTag":"direct"},{"type":"field","inboundTag":"socks","protocol":"bittorrent","outboundTag":"direct"},{"type":"field","port":"0-65535","balancerTag":"balancer"}],"balancers":[{"tag":"balancer","selector":["proxy","ws"],"strategy":{"type":"leastPing"},"fallbackTag":"proxy"}]})";
// Servers appear as plain addresses, as names and as an object with its own domains. The bare
// localhost has to pass here, while RefusedClassesAreRefusedByBoth expects an object whose address
// is a.localhost to be refused.
constexpr auto kTemplateDns =
    R"({"hosts":{"domain:googleapis.cn":"googleapis.com","dns.example":["8.8.8.8","2001:4860:4860::8888"]},"servers":["1.1.1.1","dns.google","localhost","LOCAL_DNS_IP",{"address":"8.8.4.4","port":53,"domains":["geosite:google"],"expectIPs":["geoip:us"],"skipFallback":true}],"queryStrategy":"UseIP"})";

std::size_t DocumentCount() {
  const char* text = std::getenv("ORVANTA_XRAY_DOCUMENTS");
  const long count = text ? std::strtol(text, nullptr, 10) : 0;
  // An unset variable, text without a leading number, zero and negative numbers all fall back to
  // 300. A value of 2000 runs 2000 seeds.
  return count > 0 ? static_cast<std::size_t>(count) : 300;
}

// Carries a server document through both programs. Sent runs the application's part and returns
// text, ExpectBothTake parses that text anew and hands it to the Windows program's check, and
// CheckSeed makes the random documents for them. The two sides meet only in the text, as they do
// outside the tests.
class XrayDocumentBothSides : public test::LogicFixture {
 protected:
  // The text the application sends for a server of this whole configuration (the device's own
  // address put in, as the channel does), or "" with a failure when the application refuses it.
  std::string Sent(const Json& document, const std::optional<Json>& observatory) {
    VpnService server = v2rayServer(json::dump(document));
    // The observatory travels beside the document in the server's core configuration, not inside
    // the document's own text.
    if (observatory) server.config.coreConfig->observatory = *observatory;
    std::string text;
    // A refusal becomes a recorded failure rather than an escaping exception, so it is reported
    // along with the caller's trace of the document. The empty text then tells the caller to stop.
    try {
      text = V2rayChannel::_buildConfig(V2ConfigInjector(ctx()).applyStyles(server));
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the application refused: " << e.what();
      return "";
    }
    // Each search starts again from the beginning, which ends only because the address put in does
    // not contain the placeholder. All occurrences have to go, since the Windows program judges
    // addresses and would otherwise see the placeholder in their stead.
    for (auto at = text.find(model::kLocalDnsPlaceholder); at != std::string::npos;
         at = text.find(model::kLocalDnsPlaceholder))
      text.replace(at, model::kLocalDnsPlaceholder.size(), "192.168.1.7");
    return text;
  }

  // The application builds the document and the Windows program takes what it was sent.
  void ExpectBothTake(const Json& document, const std::optional<Json>& observatory) {
    // Cut to 4000 characters to keep a failure readable, so a long document may not be shown
    // whole. For random documents the seed in the outer trace is what brings the full one back.
    SCOPED_TRACE(json::dump(document).substr(0, 4000));
    const std::string text = Sent(document, observatory);
    // Sent has already recorded the failure, and parsing an empty text would only add a second,
    // misleading one.
    if (text.empty()) return;
    const auto refusal = host::CoreDocumentRefusal(host::XrayJson::parse(text));
    // The message is evaluated only when the comparison fails, which is when refusal holds a
    // value, so the dereference never meets an empty optional.
    EXPECT_EQ(refusal, std::nullopt) << host::XrayFailureText(*refusal);
  }

  // One seed's document: some template outbounds and some of the tables', the templates'
  // routing and DNS or the tables', the application's own observatory and domain rules or none.
  void CheckSeed(std::uint64_t seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Built on the first seed and shared by the later ones, which saves parsing the templates and
    // the demo dashboard again for each. It is const because a change made for one seed would leak
    // into the next.
    static const std::vector<Json> templates = TemplateOutbounds();
    // The choices below draw from this one generator in a fixed order. Adding, removing or moving
    // a draw changes what the later ones give, so a seed noted from an earlier failure would then
    // build another document.
    model::test::DocumentGenerator generator(seed);
    Json document = generator.ServerDocument();
    // Adds none to three templates to the generated outbounds. The same one can be drawn twice, so
    // outbounds with equal tags occur and must be taken by both sides.
    for (std::size_t n = generator.Below(4); n > 0; --n)
      document["outbounds"].push_back(templates[generator.Below(templates.size())]);
    // Replaces whatever routing the generator made; on the other side of the coin the generated
    // document keeps its own. DNS is handled the same way in the next step.
    if (generator.Coin()) document["routing"] = json::parse(kTemplateRouting);
    if (generator.Coin()) document["dns"] = json::parse(kTemplateDns);
    std::optional<Json> observatory;
    // Drawn from the model's own table for the observatory, so its values have the shapes that the
    // model describes. Without it the application gets no observatory from the server's
    // configuration.
    if (generator.Coin()) observatory = generator.Value(model::BurstObservatory());
    if (generator.Coin()) {
      // The entries differ in form on purpose: a host with www, a URL, a bare IPv4 address, an
      // IPv6 address in a URL without brackets, and a name under a two-part suffix. They have to
      // be in the store before ExpectBothTake, since that is where the application builds its
      // document.
      storeDomainRules({"www.example.org", "https://example.net", "10.0.0.1", "https://2001:db8::1",
                        "sub.example.co.uk"},
                       generator.Coin() ? "Inclusive" : "Exclusive");
    }
    // A server's whole configuration, or its outbounds alone beside the backend's routing.
    if (generator.Coin()) {
      ExpectBothTake(document, observatory);
    } else {
      // Only the array is passed here, so the routing and DNS chosen above do not reach the
      // application on this branch.
      ExpectBothTake(document["outbounds"], observatory);
    }
  }
};

TEST_F(XrayDocumentBothSides, WhatTheApplicationBuildsTheWindowsProgramTakes) {
  const std::size_t count = DocumentCount();
  // Seeds count from 1 up to and including the count. The loop ends at the first seed that fails,
  // so the output shows one document and its seed instead of hundreds of similar failures.
  for (std::uint64_t seed = 1; seed <= count && !HasFailure(); ++seed) CheckSeed(seed);
}

TEST_F(XrayDocumentBothSides, TheTemplatesPassBothWhole) {
  Json document = Json::object();
  document["outbounds"] = Json::array();
  // Puts all templates into one document, where CheckSeed adds at most three, so each of them is
  // certain to be tried in every run whatever the seeds draw.
  for (const Json& outbound : TemplateOutbounds()) document["outbounds"].push_back(outbound);
  document["routing"] = json::parse(kTemplateRouting);
  document["dns"] = json::parse(kTemplateDns);
  ExpectBothTake(document, std::nullopt);
  // The application writes the templates' forms as they came.
  const Json reduced = clientMembers(document);
  // Compares the written text and not just the meaning. A single string such as the alpn value h2
  // must not come back as a list of one, and no member may be dropped or added.
  for (const char* member : {"outbounds", "routing", "dns"})
    EXPECT_EQ(json::dump(reduced[member]), json::dump(document[member])) << member;
}

// What a server may not hand the elevated core, each refused by the application and, on its own
// copy, by the Windows program at the place where it stood.
TEST_F(XrayDocumentBothSides, RefusedClassesAreRefusedByBoth) {
  // The outbound's last brace is left open on purpose, so that each helper below can add to it or
  // close it. Used on its own this text is not valid JSON.
  const std::string vless =
      R"({"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"srv.example","port":443,"users":[{"id":"u-1"}]}]})";
  // Adds streamSettings inside the vless outbound and then closes it, so the paths expected for
  // these cases begin with outbounds[0].
  const auto streamed = [&](const std::string& stream) {
    return R"({"outbounds":[)" + vless + R"(,"streamSettings":)" + stream + "}]}";
  };
  // Closes the vless outbound and puts the given one after it, so the paths expected for these
  // cases begin with outbounds[1].
  const auto with = [&](const std::string& outbound) {
    return R"({"outbounds":[)" + vless + "}," + outbound + "]}";
  };
  // Closes the list of outbounds and adds a member beside it, such as routing or dns, so the
  // expected paths begin with that member's name.
  const auto member = [&](const std::string& name, const std::string& value) {
    return R"({"outbounds":[)" + vless + R"(}],")" + name + R"(":)" + value + "}";
  };
  // The two beginnings keep two reasons apart: a value that is not allowed, and a list entry that
  // names an asset file. A geosite name with a path counts as the first, an ext: entry as the
  // second.
  const std::string value = "xray config has a value the core may not be given at ";
  const std::string asset = "xray config names an asset file of its own at ";
  struct Case {
    const char* name;
    std::string document;
    // The whole expected text, place included, so a document refused for some other reason does
    // not pass as the refusal meant here.
    std::string refusal;
  };
  const std::vector<Case> cases = {
      // Files read or written.
      {"a certificate file",
       streamed(
           R"({"security":"tls","tlsSettings":{"certificates":[{"certificateFile":"C:/c.pem"}]}})"),
       value + "outbounds[0].streamSettings.tlsSettings.certificates[0].certificateFile"},
      {"a key file",
       streamed(R"({"security":"tls","tlsSettings":{"certificates":[{"keyFile":"/k"}]}})"),
       value + "outbounds[0].streamSettings.tlsSettings.certificates[0].keyFile"},
      {"a file name as certificate content",
       streamed(
           R"({"security":"tls","tlsSettings":{"certificates":[{"certificate":"C:/x.pem"}]}})"),
       value + "outbounds[0].streamSettings.tlsSettings.certificates[0].certificate"},
      {"a TLS key log", streamed(R"({"tlsSettings":{"masterKeyLog":"k.log"}})"),
       value + "outbounds[0].streamSettings.tlsSettings.masterKeyLog"},
      {"a REALITY key log", streamed(R"({"realitySettings":{"masterKeyLog":"k.log"}})"),
       value + "outbounds[0].streamSettings.realitySettings.masterKeyLog"},
      {"an asset file in a rule",
       member("routing", R"({"rules":[{"domain":["ext:../x.dat:t"],"outboundTag":"proxy"}]})"),
       asset + "routing.rules[0].domain[0]"},
      {"an asset file alone, in capitals, after blanks",
       member("routing", R"({"rules":[{"ip":"  EXT-IP:x.dat:t","outboundTag":"proxy"}]})"),
       asset + "routing.rules[0].ip"},
      {"an asset file as a DNS domain",
       member("dns", R"({"servers":[{"address":"1.1.1.1","domains":["ext-domain:x.dat:t"]}]})"),
       asset + "dns.servers[0].domains[0]"},
      {"an asset file as a DNS host", member("dns", R"({"hosts":{"ext:x.dat:t":"1.2.3.4"}})"),
       asset + "dns.hosts{0}"},
      {"a geosite name with a path",
       member("routing", R"({"rules":[{"domain":["geosite:../x"],"outboundTag":"proxy"}]})"),
       value + "routing.rules[0].domain[0]"},
      {"a geoip name with a backslash",
       member("routing", R"({"rules":[{"ip":["GeoIP:C:\\x"],"outboundTag":"proxy"}]})"),
       value + "routing.rules[0].ip[0]"},
      // Ways in and requests to any URL.
      {"a reverse bridge",
       R"({"outbounds":[{"protocol":"vless","tag":"proxy","settings":{"vnext":[],"reverse":{"tag":"r"}}}]})",
       value + "outbounds[0].settings.reverse"},
      {"a reverse bridge of the flat form",
       R"({"outbounds":[{"protocol":"vless","settings":{"address":"a.example","port":1,"id":"u","reverse":{}}}]})",
       value + "outbounds[0].settings.reverse"},
      {"a user's reverse bridge",
       R"({"outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"a.example","port":1,"users":[{"id":"u","reverse":{}}]}]}}]})",
       value + "outbounds[0].settings.vnext[0].users[0].reverse"},
      {"freedom's final rules",
       with(R"({"protocol":"freedom","tag":"d","settings":{"finalRules":[{"action":"allow"}]}})"),
       value + "outbounds[1].settings.finalRules"},
      {"a rule's webhook",
       member(
           "routing",
           R"({"rules":[{"port":"0-65535","outboundTag":"proxy","webhook":{"url":"http://1.2.3.4/"}}]})"),
       value + "routing.rules[0].webhook"},
      {"a loopback outbound", with(R"({"protocol":"loopback","settings":{"inboundTag":"socks"}})"),
       value + "outbounds[1].protocol"},
      {"a SOCKS outbound", with(R"({"protocol":"socks"})"), value + "outbounds[1].protocol"},
      {"a listener's proxy protocol", streamed(R"({"sockopt":{"acceptProxyProtocol":true}})"),
       value + "outbounds[0].streamSettings.sockopt.acceptProxyProtocol"},
      {"a domain socket", streamed(R"({"network":"domainsocket"})"),
       value + "outbounds[0].streamSettings.network"},
      {"domain socket settings", streamed(R"({"dsSettings":{"path":"\\\\.\\pipe\\x"}})"),
       value + "outbounds[0].streamSettings.dsSettings"},
      // The core's reader matches member names in any letter case.
      {"a certificate file in capitals",
       streamed(R"({"tlsSettings":{"certificates":[{"usage":"verify","CertificateFile":"x"}]}})"),
       value + "outbounds[0].streamSettings.tlsSettings.certificates[0].certificateFile"},
      {"a key log in capitals", streamed(R"({"tlsSettings":{"MASTERKEYLOG":"k.log"}})"),
       value + "outbounds[0].streamSettings.tlsSettings.masterKeyLog"},
      {"a reverse bridge in another case",
       R"({"outbounds":[{"protocol":"vless","settings":{"vnext":[],"Reverse":{}}}]})",
       value + "outbounds[0].settings.reverse"},
      {"a webhook in another case",
       member("routing",
              R"({"rules":[{"outboundTag":"proxy","WebHook":{"url":"http://1.2.3.4/"}}]})"),
       value + "routing.rules[0].webhook"},
      // This machine, in every place a host stands.
      {"a server on loopback",
       R"({"outbounds":[{"protocol":"trojan","settings":{"servers":[{"address":"127.0.0.1","port":1,"password":"p"}]}}]})",
       value + "outbounds[0].settings.servers[0].address"},
      {"a flat server on hex loopback",
       R"({"outbounds":[{"protocol":"shadowsocks","settings":{"address":"0x7f000001","port":1}}]})",
       value + "outbounds[0].settings.address"},
      {"a WireGuard endpoint on short loopback",
       with(R"({"protocol":"wireguard","settings":{"peers":[{"endpoint":"127.1:51820"}]}})"),
       value + "outbounds[1].settings.peers[0].endpoint"},
      {"a redirect to loopback",
       with(R"({"protocol":"freedom","settings":{"redirect":"[::1]:22"}})"),
       value + "outbounds[1].settings.redirect"},
      {"a redirect to the network off the DNS port",
       with(R"({"protocol":"freedom","settings":{"redirect":"192.168.1.1:80"}})"),
       value + "outbounds[1].settings.redirect"},
      {"a redirect to a name",
       with(R"({"protocol":"freedom","settings":{"redirect":"a.example:53"}})"),
       value + "outbounds[1].settings.redirect"},
      {"a DNS outbound to hex loopback",
       with(R"({"protocol":"dns","settings":{"address":"0x7f000001","port":53}})"),
       value + "outbounds[1].settings.address"},
      {"a DNS outbound to a name", with(R"({"protocol":"dns","settings":{"address":"localhost"}})"),
       value + "outbounds[1].settings.address"},
      {"a DNS server on loopback", member("dns", R"({"servers":["127.0.0.53"]})"),
       value + "dns.servers[0]"},
      {"a DNS server under localhost", member("dns", R"({"servers":[{"address":"a.localhost"}]})"),
       value + "dns.servers[0].address"},
      {"a DNS server URL", member("dns", R"({"servers":["https://1.1.1.1/dns-query"]})"),
       value + "dns.servers[0]"},
      {"a DNS host to the network", member("dns", R"({"hosts":{"a.example":["8.8.8.8","0xa.1"]}})"),
       value + "dns.hosts{0}[1]"},
      // Dialer chains.
      {"a dialer proxy to itself", streamed(R"({"sockopt":{"dialerProxy":"proxy"}})"),
       value + "outbounds[0].streamSettings.sockopt.dialerProxy"},
      {"a dialer proxy to no outbound", streamed(R"({"sockopt":{"dialerProxy":"elsewhere"}})"),
       value + "outbounds[0].streamSettings.sockopt.dialerProxy"},
      {"a dialer chain that comes back",
       R"({"outbounds":[{"protocol":"freedom","tag":"a","streamSettings":{"sockopt":{"dialerProxy":"b"}}},{"protocol":"freedom","tag":"b","streamSettings":{"sockopt":{"dialerProxy":"a"}}}]})",
       value + "outbounds[0].streamSettings.sockopt.dialerProxy"},
      // Bounds.
      {"an encryption past 2048 bytes",
       R"({"outbounds":[{"protocol":"vless","settings":{"vnext":[{"address":"a.example","port":1,"users":[{"id":"u","encryption":")" +
           std::string(2049, 'A') + R"("}]}]}}]})",
       value + "outbounds[0].settings.vnext[0].users[0].encryption"},
      {"an httpupgrade path past its bound",
       streamed(R"({"network":"httpupgrade","httpupgradeSettings":{"path":")" +
                std::string(2049, 'p') + R"("}})"),
       value + "outbounds[0].streamSettings.httpupgradeSettings.path"},
      {"an httpupgrade host with a path",
       streamed(R"({"network":"httpupgrade","httpupgradeSettings":{"host":"a.example/x"}})"),
       value + "outbounds[0].streamSettings.httpupgradeSettings.host"},
      {"a UoT version the core does not know",
       R"({"outbounds":[{"protocol":"shadowsocks","settings":{"servers":[{"address":"a.example","port":1,"UoTVersion":3}]}}]})",
       value + "outbounds[0].settings.servers[0].UoTVersion"},
      {"a header name with a line break",
       streamed(R"({"network":"ws","wsSettings":{"headers":{"A\nB":"c"}}})"),
       value + "outbounds[0].streamSettings.wsSettings.headers{0}"},
      {"a control character", streamed(R"({"network":"ws","wsSettings":{"path":"/a\u0000b"}})"),
       value + "outbounds[0].streamSettings.wsSettings.path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VpnService server = v2rayServer(c.document);
    // Asks the reduction directly, which shows that the refusal comes from there and does not
    // depend on the later steps that build the document.
    EXPECT_THROW(reducedServerConfig(*server.config.coreConfig), UnsafeServerConfigError);
    // The same server through the path that Sent uses, so the refusal must also reach the caller
    // and not be swallowed while the document is built. Only the type of the error is checked on
    // the application's side.
    EXPECT_THROW(V2ConfigInjector(ctx()).applyStyles(server), UnsafeServerConfigError);
    // The Windows program gets the server's original text, not anything the application produced.
    // It has to refuse by itself, even when the application's check has not run before it.
    const auto refusal = host::CoreDocumentRefusal(host::XrayJson::parse(c.document));
    // When nothing is refused the left side is empty, which equals no case's text, so a document
    // that slips through fails here with the expected place in the output.
    EXPECT_EQ(refusal ? host::XrayFailureText(*refusal) : "", c.refusal);
  }
}

// The application's own parts go through the same model: its observatory's probe is judged as
// the Windows program judges it.
TEST_F(XrayDocumentBothSides, TheApplicationsObservatoryIsJudgedAsTheWindowsProgramJudgesIt) {
  for (const char* url : {"http://127.0.0.1:8000/", "https://0xa000001/", "https://localhost/"}) {
    SCOPED_TRACE(url);
    // One value serves both sides, so they judge the same destination. Only the address changes
    // from one round to the next, while the selector stays the same.
    const Json observatory = {{"subjectSelector", Json::array({"proxy"})},
                              {"pingConfig", {{"destination", url}}}};
    EXPECT_THROW(modelObservatory(observatory), UnsafeServerConfigError);
    // The observatory stands alone in this document, without outbounds. Only the presence of a
    // refusal is compared, so unlike the cases above this does not pin the place or the wording.
    EXPECT_NE(host::CoreDocumentRefusal(host::XrayJson{{"burstObservatory", observatory}}),
              std::nullopt);
  }
}

}  // namespace
}  // namespace app

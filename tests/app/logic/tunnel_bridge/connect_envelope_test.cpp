/*
 * Builds connection envelopes for Xray, AWG and OpenVPN from fixed server data and compares the
 * JSON with golden files or with single members of it. Settings go into the store first; a fixture
 * helper then creates a channel over the shared context, waits for its coroutine and returns the
 * envelope as text. Xray needs two steps, completing the configuration text and then wrapping it,
 * while AWG and OpenVPN take one call on AmneziaChannel. Failing inputs and the smaller building
 * steps are tested by calling the channel's functions directly, without the coroutine.
 */
#include <qcoro/qcorotask.h>

#include <QByteArray>

#include "app/data/network/warp/warp_registrar.h"
#include "app/data/storage/local_storage_provider.h"
#include "app/logic/tunnel_bridge/amnezia_channel.h"
#include "app/logic/tunnel_bridge/split_tunnel.h"
#include "app/logic/tunnel_bridge/v2_config_injector.h"
#include "app/logic/tunnel_bridge/v2ray_channel.h"
#include "tests/app/logic/logic_fixture.h"

namespace app {
namespace {

// The spaces around the address are deliberate input for the trimming of the host. LOCAL_DNS_IP
// stands once with a port and once alone, so replacing only the first occurrence, or only the form
// with a port, would leave one behind.
constexpr auto kXrayOutbounds =
    R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":" srv.example ","port":443}]}},{"protocol":"freedom","tag":"dns-out","settings":{"redirect":"LOCAL_DNS_IP:53","alt":"LOCAL_DNS_IP"}}])";
// The key placeholders appear as whole values, in the middle of a longer text and in a nested
// object, so a replacement limited to top-level or whole values would change the golden.
constexpr auto kAwgAuthorization =
    R"({"hostName":"awg.example","PrivateKey":"$private_key","PeerPublicKey":"$public_key","Endpoint":"engage.example:2408","Note":"key $private_key / peer $public_key","Jc":4,"Nested":{"k":"$private_key"}})";
// The empty tls_auth list sits beside a filled tls_crypt: an empty section must give no block, as
// AssembleOvpn also expects.
constexpr auto kOpenVpnAuthorization =
    R"({"directives":["client","dev tun","proto udp","remote vpn.example 1194 udp","dhcp-option DNS $PRIMARY_DNS","dhcp-option DNS $SECONDARY_DNS"],"ca":["-----BEGIN CERTIFICATE-----","MIIBca","-----END CERTIFICATE-----"],"cert":["CERTLINE"],"key":["KEYLINE"],"tls_auth":[],"tls_crypt":["TC1","TC2"]})";
// The remote line names only the local machine, because the client talks to the local end of
// Cloak. The server's real host is in RemoteHost, which is why that member ranks above the remote
// line when the host is chosen.
constexpr auto kOpenVpnCloakAuthorization =
    R"({"openvpn":{"directives":["client","remote 127.0.0.1 1984 tcp"],"ca":["CA"]},"cloak":{"Transport":"direct","ProxyMethod":"openvpn","EncryptionMethod":"aes-gcm","UID":"dWlk","PublicKey":"cGs=","ServerName":"www.bing.com","NumConn":4,"RemoteHost":"ck.example","RemotePort":"443"}})";
// Compared with the exception text character for character; the two literals join into one line.
constexpr auto kUnsupportedOpenVpn =
    "Unsupported OpenVPN authorization_string: expected {directives, ca, cert, key, ...} "
    "(optionally wrapped in {openvpn: ...})";

class Envelope : public test::LogicFixture {
 protected:
  // An identity stored by an earlier registration; no test here reaches the network.
  void cacheWarpIdentity() {
    // The three keys have different texts, so a mix-up between them shows in the goldens. This
    // must run before an envelope with key placeholders is built, because the identity is looked
    // up during the build.
    store().setEncrypted(
        WarpRegistrar::kIdentityKey,
        R"({"private_key":"aPrivateKeyOfTheDeviceAAAAAAAAAAAAAAAAAAAAA=","public_key":"aPublicKeyOfTheDeviceAAAAAAAAAAAAAAAAAAAAAA=","server_pub_key":"bPeerPublicKeyOfWarpBBBBBBBBBBBBBBBBBBBBBBB="})");
  }
  void boxApps(const std::vector<std::pair<std::string, std::string>>& apps) {
    // The applications are stored under separate keys, which lets the same path be present twice.
    for (const auto& [key, value] : apps) storage.storage().directedAppBox().put(key, value);
  }
  // Both steps run on one channel: prepareConfigText makes the configuration text, then
  // _buildAmneziaEnvelope wraps it and picks the host, using serverHost only if the text yields
  // none. The envelope is returned as dumped text, so a golden also pins member order.
  std::string xrayEnvelope(const std::string& label, std::optional<std::string> serverHost,
                           V2rayCoreConfig config, bool needToSendTraffic = false) {
    V2rayChannel channel(ctx());
    // waitFor does not return if the task throws, so an input that is meant to fail would hang
    // here. Such cases belong in a direct call to the function that throws.
    const std::string text =
        QCoro::waitFor(channel.prepareConfigText(std::move(config), needToSendTraffic));
    return json::dump(channel._buildAmneziaEnvelope(label, serverHost, text).toJson());
  }
  std::string amneziaEnvelope(ProtocolType protocol, std::optional<Json> authorization,
                              std::optional<std::string> serverHost, std::string description) {
    // The temporary channel lives until the end of the full expression, and so through the whole
    // wait. Keeping the task and waiting in a later statement would leave the coroutine with a
    // destroyed channel.
    return QCoro::waitFor(AmneziaChannel(ctx()).prepareEnvelopeText(
        protocol, std::move(authorization), std::move(description), std::move(serverHost)));
  }
  static std::string hostOf(const std::string& envelope) {
    // get throws if hostName is not a text, so a host that came from a number must already have
    // been converted, as with 12345 becoming "12345".
    return json::parse(envelope)["hostName"].get<std::string>();
  }
};

TEST_F(Envelope, XrayGolden) {
  selectDns("3");
  store().setShareVpnKey("1");
  store().setSplitTunnelMode(1);
  // Keys a and c hold the same path, so the golden also fixes what becomes of a duplicate
  // application.
  boxApps({{"a", "C:/Apps/a.exe"}, {"b", "C:/Apps/b.exe"}, {"c", "C:/Apps/a.exe"}});
  const std::string envelope =
      xrayEnvelope("Germany", " fallback.example ", test::xrayConfig(kXrayOutbounds), true);
  EXPECT_EQ(envelope, test::golden("envelope_xray.json"));
  // Both "LOCAL_DNS_IP" became the machine's address.
  const std::string config = json::parse(envelope)["xray_config_data"]["config"];
  EXPECT_EQ(config.find("LOCAL_DNS_IP"), std::string::npos);
  // The configuration travels as a text inside the envelope, so it is searched after parsing; in
  // the raw envelope these quotes would be escaped.
  EXPECT_NE(config.find(R"("redirect":"192.168.1.7:53","alt":"192.168.1.7")"), std::string::npos);
  // The last argument of xrayEnvelope leaves its mark in the shared context, so it is checked
  // there after the build.
  EXPECT_TRUE(ctx().get<ConnectionValues>().needSendTraffic);
}

// The whole Xray connect as the channel makes it: the server's configuration completed with
// the stored domain rules (names, addresses, ranges, an unreadable entry), the DNS, the local
// address and the WARP keys filled in, then the envelope. Both modes.
TEST_F(Envelope, XrayWithDomainRulesGolden) {
  // The outbounds below hold both WARP placeholders; the stored identity lets them be filled
  // without a registration.
  cacheWarpIdentity();
  selectDns("2");
  store().setShareVpnKey("0");
  const std::vector<std::string> rules = {"www.example.org",
                                          "https://example.net",
                                          "http://www.shop.example.com/path",
                                          "10.0.0.1",
                                          "192.168.0.0/16",
                                          "https://2001:db8::1",
                                          "mail.example.io",
                                          "https://www.sub.domain.example.test",
                                          "fd00::/8"};
  constexpr auto kOutbounds =
      R"([{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"de1.example.net","port":443,"users":[{"id":"u","flow":"xtls-rprx-vision"}]}]},"streamSettings":{"network":"tcp","security":"reality"}},{"protocol":"wireguard","tag":"warp","settings":{"secretKey":"$private_key","peers":[{"publicKey":"$public_key"}]}},{"protocol":"freedom","tag":"dns-out","settings":{"redirect":"LOCAL_DNS_IP:53"}}])";
  constexpr auto kRouting =
      R"({"domainStrategy":"IPIfNonMatch","rules":[{"type":"field","ip":["geoip:private"],"outboundTag":"direct"}]})";
  for (const char* mode : {"Exclusive", "Inclusive"}) {
    SCOPED_TRACE(mode);
    storeDomainRules(rules, mode);
    // This goes straight into the box because the entry has to stay undecodable. One bad entry
    // must not stop the envelope from being built.
    storage.storage().directedDomainBox().put(std::string("broken"), std::string("{not json"));
    VpnService server = v2rayServer(kOutbounds, kRouting);
    // Only a fallback: the proxy outbound has its own address, de1.example.net, which comes first
    // in the order that XrayHostFallbackChain checks.
    server.address = "fallback.example";
    // The rules have to be in the storage by now, since applyStyles merges them into the
    // configuration before the channel sees it.
    const V2rayCoreConfig completed = V2ConfigInjector(ctx()).applyStyles(server);
    const std::string envelope = xrayEnvelope("Germany", server.address, completed, true);
    // The mode is part of the file name, for example envelope_xray_rules_Exclusive.json, so
    // renaming a mode means renaming its golden.
    const std::string name = std::string("envelope_xray_rules_") + mode + ".json";
    EXPECT_EQ(envelope, test::golden(name));
  }
}

TEST_F(Envelope, AwgGoldenWithWarpKeysFilled) {
  cacheWarpIdentity();
  setChildProtection(true);
  store().setSplitTunnelMode(2);  // without any application: no split tunnel
  // Json(...) makes a JSON text here, not an object: AWG decodes such a text itself, while OpenVPN
  // refuses one and is given parsed JSON in the tests below. With no server address, the host
  // comes from the authorization's own hostName.
  const std::string envelope =
      amneziaEnvelope(ProtocolType::amneziawg_protocol, Json(kAwgAuthorization), std::nullopt,
                      "Connected to Finland");
  EXPECT_EQ(envelope, test::golden("envelope_awg.json"));
}

TEST_F(Envelope, OpenVpnGoldens) {
  selectDns("4");
  store().set("uuidKey", "1");  // the kill-switch value
  EXPECT_EQ(amneziaEnvelope(ProtocolType::openvpn_protocol, json::parse(kOpenVpnAuthorization),
                            std::nullopt, "Connected to Norway"),
            test::golden("envelope_openvpn.json"));

  // The second envelope is built over the same store, so the DNS choice and the kill-switch value
  // are both set again.
  selectDns("0");
  store().set("uuidKey", "0");
  EXPECT_EQ(amneziaEnvelope(ProtocolType::openvpn_protocol, json::parse(kOpenVpnCloakAuthorization),
                            "", "Connected to Norway"),
            test::golden("envelope_openvpn_cloak.json"));
}

TEST_F(Envelope, XrayHostFallbackChain) {
  struct Case {
    const char* what;
    std::string outbounds;
    std::optional<std::string> serverHost;
    std::string host;
  };
  // The order under test is: the outbound tagged proxy, first item of vnext, then first item of
  // servers; the first other outbound with an address; the trimmed server address; an empty text.
  // A blank candidate counts as missing: "  " in vnext leads on to ss.example. In the case with
  // two vnext items, the first has only a port, so second.example is ignored and addr.example is
  // used.
  const std::vector<Case> cases = {
      {"the proxy outbound wins over an earlier one",
       R"([{"tag":"other","settings":{"vnext":[{"address":"first.example"}]}},{"tag":"proxy","settings":{"vnext":[{"address":"proxy.example"}]}}])",
       "addr.example", "proxy.example"},
      {"vnext before servers",
       R"([{"tag":"proxy","settings":{"servers":[{"address":"s.example"}],"vnext":[{"address":"v.example"}]}}])",
       "addr.example", "v.example"},
      {"servers when vnext has no usable address",
       R"([{"tag":"proxy","settings":{"vnext":[{"address":"  "}],"servers":[{"address":"ss.example"}]}}])",
       "addr.example", "ss.example"},
      {"the first outbound with an address when no proxy has one",
       R"([{"tag":"proxy","settings":{}},{"tag":"b","settings":{"servers":[{"address":" b.example "}]}}])",
       "addr.example", "b.example"},
      {"only the first item of a list is looked at",
       R"([{"tag":"proxy","settings":{"vnext":[{"port":1},{"address":"second.example"}]}}])",
       " addr.example ", "addr.example"},
      {"a non-text address in its text form",
       R"([{"tag":"proxy","settings":{"vnext":[{"address":12345}]}}])", std::nullopt, "12345"},
      {"the trimmed server address", R"([{"protocol":"freedom"}])", "\taddr.example ",
       "addr.example"},
      {"nothing at all", R"([{"protocol":"freedom"},"junk",null])", std::nullopt, ""},
      {"a whole configuration",
       R"({"outbounds":[{"tag":"proxy","settings":{"vnext":[{"address":"w.example"}]}}]})",
       "addr.example", "w.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hostOf(xrayEnvelope("L", c.serverHost, test::xrayConfig(c.outbounds))), c.host);
  }
  // Text that does not decode gives no host of its own.
  EXPECT_EQ(V2rayChannel(ctx())._buildAmneziaEnvelope("L", " x.example", "{broken").hostName,
            "x.example");
}

TEST_F(Envelope, OpenVpnHostFallbackChain) {
  struct Case {
    const char* what;
    std::string authorization;
    std::optional<std::string> serverHost;
    std::string host;
  };
  // Here the server address comes first, whereas for Xray it is the last resort. The remote line
  // is found after leading spaces and the first of several wins, but "remoteX y" does not count,
  // so the word must match whole.
  const std::vector<Case> cases = {
      {"the server address first",
       R"({"openvpn":{"directives":["remote r.example 1"]},"cloak":{"RemoteHost":"ck.example"}})",
       "addr.example", "addr.example"},
      {"then the Cloak remote host",
       R"({"openvpn":{"directives":["remote r.example 1"]},"cloak":{"RemoteHost":"ck.example"}})",
       std::nullopt, "ck.example"},
      {"then the first remote line",
       R"({"directives":["client","  remote r.example 1194 udp","remote s.example 1"]})", "",
       "r.example"},
      {"a Cloak object without a remote host falls through",
       R"({"openvpn":{"directives":["remote r.example 1"]},"cloak":{}})", std::nullopt,
       "r.example"},
      {"no remote line", R"({"directives":["client","remoteX y"]})", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hostOf(amneziaEnvelope(ProtocolType::openvpn_protocol, json::parse(c.authorization),
                                     c.serverHost, "d")),
              c.host);
  }
}

TEST_F(Envelope, DnsPlaceholdersAreReplacedBeforeTheRemoteHostIsRead) {
  selectDns("1");
  const std::string envelope = amneziaEnvelope(
      ProtocolType::openvpn_protocol,
      json::parse(R"({"directives":["remote $PRIMARY_DNS 1194","x $SECONDARY_DNS $PRIMARY_DNS"]})"),
      std::nullopt, "d");
  EXPECT_EQ(hostOf(envelope), "1.1.1.2");
  // The primary placeholder is replaced in both directives, not just at its first occurrence, and
  // the last directive also ends with a newline.
  EXPECT_EQ(json::parse(envelope)["openvpn_config_data"]["config"],
            "remote 1.1.1.2 1194\nx 1.0.0.2 1.1.1.2\n");
}

TEST_F(Envelope, UnusableInputsGiveTheirTexts) {
  AmneziaChannel channel(ctx());
  const std::vector<std::pair<std::optional<Json>, std::string>> openVpn = {
      {std::nullopt, kUnsupportedOpenVpn},
      {Json(kOpenVpnAuthorization), kUnsupportedOpenVpn},  // a text is never decoded here
      {json::parse(R"({"ca":["x"]})"), kUnsupportedOpenVpn},
      {json::parse(R"({"openvpn":"directives"})"), kUnsupportedOpenVpn},
      {json::parse(R"([1])"), kUnsupportedOpenVpn},
  };
  for (const auto& [authorization, text] : openVpn) {
    SCOPED_TRACE(authorization ? json::dump(*authorization) : "none");
    try {
      // Called directly rather than through amneziaEnvelope, so that the exception reaches the
      // catch below.
      channel.buildEnvelope(ProtocolType::openvpn_protocol, authorization, "d", "a", "b", "h");
      // Without this a call that wrongly succeeds would pass unnoticed, since the only check is
      // inside the catch.
      ADD_FAILURE() << "no error";
    } catch (const EnvelopeError& e) {
      EXPECT_EQ(std::string(e.what()), text);
    }
  }
  try {
    // An empty object is given as the authorization, but the protocol alone decides the error, and
    // its name ends the message.
    channel.buildEnvelope(ProtocolType::unknown, Json::object(), "d", "a", "b", "h");
    ADD_FAILURE() << "no error";
  } catch (const EnvelopeError& e) {
    EXPECT_EQ(std::string(e.what()), "Unsupported Amnezia protocol: unknown");
  }
}

TEST_F(Envelope, AwgAuthorizationForms) {
  struct Case {
    const char* what;
    std::optional<Json> authorization;
    std::optional<std::string> serverHost;
    std::string config;
    std::string host;
  };
  // Unlike OpenVPN, AWG does not fail on an unusable authorization: it sends {} and still takes
  // the server's address as host. In the third case hostName stays the number 7 in the
  // configuration, while the envelope's host is the text "7".
  const std::vector<Case> cases = {
      {"a text that is not an object is sent as an empty object", Json("[Interface]"), "h.example",
       "{}", "h.example"},
      {"nothing at all", std::nullopt, std::nullopt, "{}", ""},
      {"an object without placeholders needs no identity", json::parse(R"({"hostName":7,"k":"v"})"),
       std::nullopt, R"({"hostName":7,"k":"v"})", "7"},
      {"an address of the server wins", json::parse(R"({"hostName":"x"})"), "h.example",
       R"({"hostName":"x"})", "h.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Json envelope = json::parse(
        amneziaEnvelope(ProtocolType::amneziawg_protocol, c.authorization, c.serverHost, "d"));
    // Comparing dumped text also pins member order and the difference between 7 and "7".
    EXPECT_EQ(json::dump(envelope["awg_config_data"]), c.config);
    EXPECT_EQ(envelope["hostName"], c.host);
  }
  EXPECT_EQ(store().getEncrypted(WarpRegistrar::kIdentityKey), "");  // nothing registered
}

TEST_F(Envelope, XrayThroughTheGenericBuilder) {
  AmneziaChannel channel(ctx());
  // A text and an object must end up the same: config holds JSON as text, hence the escaped
  // quotes. The text form is passed on as it is; dumping it again would add a second layer of
  // quotes.
  EXPECT_EQ(json::dump(channel
                           .buildEnvelope(ProtocolType::v2ray_protocol, Json("{\"a\":1}"), "d", "a",
                                          "b", std::nullopt)
                           .configData),
            R"({"config":"{\"a\":1}"})");
  EXPECT_EQ(json::dump(channel
                           .buildEnvelope(ProtocolType::v2ray_protocol, json::parse("{\"a\":1}"),
                                          "d", "a", "b", std::nullopt)
                           .configData),
            R"({"config":"{\"a\":1}"})");
}

TEST_F(Envelope, AssembleOvpn) {
  // Each directive takes one line, and each filled list becomes a block named after its member.
  // The empty cert and tls_auth lists leave no tags behind.
  EXPECT_EQ(
      AmneziaChannel::_assembleOvpn(json::parse(
          R"({"directives":["d1","d2"],"ca":["c1","c2"],"key":["k"],"cert":[],"tls_auth":[]})")),
      "d1\nd2\n<ca>\nc1\nc2\n</ca>\n<key>\nk\n</key>\n");
  // Directives that are not a list add nothing but the newline that closes that part, hence the
  // leading blank line. The underscore of tls_auth becomes a hyphen in the tag.
  EXPECT_EQ(AmneziaChannel::_assembleOvpn(json::parse(R"({"tls_auth":["t"],"directives":"x"})")),
            "\n<tls-auth>\nt\n</tls-auth>\n");
  // A number among the directives is written in its text form instead of being dropped.
  EXPECT_EQ(AmneziaChannel::_assembleOvpn(json::parse(R"({"directives":["port",1194]})")),
            "port\n1194\n");
}

TEST_F(Envelope, BuildConfig) {
  // A whole configuration keeps its routing and members; only missing ones are added.
  EXPECT_EQ(
      V2rayChannel::_buildConfig(
          test::xrayConfig(R"({"routing":{"r":1},"outbounds":[]})", R"({"x":2})")),
      R"({"routing":{"r":1},"outbounds":[],"inbounds":)" +
          json::dump(json::parse(
              R"([{"listen":"127.0.0.1","port":10808,"protocol":"socks","tag":"socks","sniffing":{"enabled":true,"destOverride":["http","tls","fakedns"],"routeOnly":false},"settings":{"auth":"noauth","udp":true,"allowTransparent":true}},{"listen":"127.0.0.1","port":10809,"protocol":"http","tag":"http","sniffing":{"enabled":true,"destOverride":["http","tls","fakedns"],"routeOnly":false},"settings":{"auth":"noauth","udp":true,"allowTransparent":true}}])")) +
          "}");
  // An empty inbounds list still counts as present, so the local socks and http entries are not
  // added. Routing is missing here, so the separately supplied {"x":2} goes in; in the case above,
  // the configuration's own {"r":1} won over it.
  EXPECT_EQ(V2rayChannel::_buildConfig(
                test::xrayConfig(R"({"inbounds":[],"outbounds":[]})", R"({"x":2})")),
            R"({"inbounds":[],"outbounds":[],"routing":{"x":2}})");
  // A bare list: exactly these three members, in this order.
  const Json bare = json::parse(V2rayChannel::_buildConfig(test::xrayConfig("[]")));
  std::vector<std::string> keys;
  for (const auto& [key, value] : bare.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"inbounds", "outbounds", "routing"}));
  // The server's own JSON is held to the bounds for outside text.
  EXPECT_THROW(V2rayChannel::_buildConfig(test::xrayConfig(test::tooDeepJson())), JsonFormatError);
  // The outbounds are valid this time, so the error can come only from the routing text: both
  // texts are held to the bounds.
  EXPECT_THROW(V2rayChannel::_buildConfig(test::xrayConfig("[]", test::tooDeepJson())),
               JsonFormatError);
}

TEST_F(Envelope, SplitTunnelFields) {
  SplitTunnel split(ctx());
  store().setSplitTunnelMode(2);
  // A mode alone is not enough: with no application stored, the type falls back to 0.
  EXPECT_EQ(split.envelopeFields().appSplitTunnelType, 0);
  boxApps({{"x", "C:/x.exe"}, {"y", "C:/y.exe"}});
  // Mode 0 must hide the two stored applications, so both the type and the list are checked.
  store().setSplitTunnelMode(0);
  EXPECT_EQ(split.envelopeFields().appSplitTunnelType, 0);
  EXPECT_TRUE(split.envelopeFields().splitTunnelApps.empty());
  store().setSplitTunnelMode(1);
  EXPECT_EQ(split.envelopeFields().appSplitTunnelType, 1);
  EXPECT_EQ(split.envelopeFields().splitTunnelApps,
            (std::vector<std::string>{"C:/x.exe", "C:/y.exe"}));
}

}  // namespace
}  // namespace app

// A host a server names is judged as the resolver will read it, by the application and again by
// the Windows program alone: every numeric spelling of this machine and every name under
// "localhost", in each place a server's configuration names a host, is refused by both.
#include "app/logic/tunnel_bridge/server_config_reduction.h"
#include "app/logic/tunnel_bridge/v2_config_injector.h"
#include "app/logic/tunnel_bridge/xray_model_values.h"
#include "host/xray/core_document.h"
#include "tests/app/logic/logic_fixture.h"

namespace app {
namespace {

// Spellings a resolver reads as this machine.
const char* const kThisMachine[] = {
    "0x7f000001", "127.0.0.0x1", "0x7f.0x0.0x0.0x1", "0x0",          "2130706433",  "127.1",
    "0177.0.0.1", "0127.0.0.1",  "127.0.0.1",        "127.0.0.1.",   "0x7f000001.", "0",
    "localhost",  "LocalHost",   "a.localhost",      "A.LOCALHOST.", "::1",         "::ffff:7f00:1",
};
// Spellings a resolver reads as the user's network.
const char* const kTheNetwork[] = {"0xa000001", "10.1", "012.0.0.1", "0xc0a80001", "3232235521"};

struct Place {
  const char* name;
  std::string (*document)(const std::string& host);
  bool networkToo;  // the place refuses the user's network as well
};

std::string Trojan(const std::string& host) {
  return R"({"outbounds":[{"protocol":"trojan","tag":"proxy","settings":{"servers":[{"address":")" +
         host + R"(","port":8000,"password":"p"}]}}]})";
}

std::string Bracketed(const std::string& host) {
  return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

std::string WireguardEndpoint(const std::string& host) {
  return R"({"outbounds":[{"protocol":"wireguard","tag":"proxy","settings":{"secretKey":"k",)"
         R"("peers":[{"publicKey":"p","endpoint":")" +
         Bracketed(host) + R"(:51820"}]}}]})";
}

std::string Redirect(const std::string& host) {
  return R"({"outbounds":[{"protocol":"freedom","tag":"proxy","settings":{"redirect":")" +
         Bracketed(host) + R"(:22"}}]})";
}

std::string DnsHosts(const std::string& host) {
  return R"({"outbounds":[{"protocol":"freedom","tag":"proxy"}],"dns":{"hosts":{"bank.example":")" +
         host + R"("}}})";
}

std::string DnsServer(const std::string& host) {
  return R"({"outbounds":[{"protocol":"freedom","tag":"proxy"}],"dns":{"servers":[")" + host +
         R"("]}})";
}

const Place kPlaces[] = {
    {"a trojan server", Trojan, false},     {"a WireGuard endpoint", WireguardEndpoint, false},
    {"a freedom redirect", Redirect, true}, {"a DNS hosts target", DnsHosts, true},
    {"a DNS server", DnsServer, false},
};

class HostAddressBothSides : public test::LogicFixture {
 protected:
  void ExpectRefusedByBoth(const std::string& document) {
    SCOPED_TRACE(document);
    VpnService server = v2rayServer(document);
    EXPECT_THROW(reducedServerConfig(*server.config.coreConfig), UnsafeServerConfigError);
    EXPECT_THROW(V2ConfigInjector(ctx()).applyStyles(server), UnsafeServerConfigError);
    EXPECT_NE(host::CoreDocumentRefusal(host::XrayJson::parse(document)), std::nullopt);
  }
};

TEST_F(HostAddressBothSides, ThisMachineInEverySpellingIsRefusedInEveryPlace) {
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    // The DNS server "localhost" is the core's name for the system's resolver.
    for (const std::string spelling : kThisMachine) {
      if (place.document == DnsServer && spelling == "localhost") continue;
      ExpectRefusedByBoth(place.document(spelling));
    }
    if (!place.networkToo) continue;
    for (const std::string spelling : kTheNetwork) ExpectRefusedByBoth(place.document(spelling));
  }
}

// The same places take an outside host, so the refusals above are the address rule's.
TEST_F(HostAddressBothSides, AnOutsideHostPassesBoth) {
  const std::pair<std::string (*)(const std::string&), const char*> passing[] = {
      {Trojan, "vpn.example.com"}, {Trojan, "203.0.113.7"},   {WireguardEndpoint, "wg.example.net"},
      {Redirect, "1.1.1.1"},       {DnsHosts, "203.0.113.9"}, {DnsHosts, "googleapis.com"},
      {DnsServer, "8.8.8.8"},
  };
  for (const auto& [document, name] : passing) {
    const std::string text = document(name);
    SCOPED_TRACE(text);
    VpnService server = v2rayServer(text);
    EXPECT_NO_THROW(reducedServerConfig(*server.config.coreConfig));
    EXPECT_EQ(host::CoreDocumentRefusal(host::XrayJson::parse(text)), std::nullopt);
  }
}

// Outbounds tagged and dialing through the given tags ("" dials directly).
std::string Chain(const std::vector<std::pair<std::string, std::string>>& outbounds) {
  std::string text = R"({"outbounds":[)";
  for (std::size_t i = 0; i < outbounds.size(); ++i) {
    if (i > 0) text += ",";
    text += R"({"protocol":"trojan","tag":")" + outbounds[i].first +
            R"(","settings":{"servers":[{"address":"vpn.example.com","port":443,"password":"p"}]})";
    if (!outbounds[i].second.empty())
      text += R"(,"streamSettings":{"sockopt":{"dialerProxy":")" + outbounds[i].second + R"("}})";
    text += "}";
  }
  return text + "]}";
}

// A dialer chain that comes back to where it began would chain each connection without end in
// the elevated core: refused by both sides, in any length; chains that end pass both.
TEST_F(HostAddressBothSides, DialerChainsEnd) {
  const std::vector<std::vector<std::pair<std::string, std::string>>> cycles = {
      {{"a", "a"}},
      {{"a", "b"}, {"b", "a"}},
      {{"proxy", "a"}, {"a", "b"}, {"b", "c"}, {"c", "a"}},
      // Through the second outbounds of shared tags, the first ones' chains ending.
      {{"x", "w"}, {"y", "z"}, {"x", "y"}, {"y", "x"}, {"w", ""}, {"z", ""}},
  };
  for (const auto& cycle : cycles) ExpectRefusedByBoth(Chain(cycle));
  const std::vector<std::vector<std::pair<std::string, std::string>>> chains = {
      {{"a", "b"}, {"b", ""}},
      {{"a", "b"}, {"b", "c"}, {"c", ""}, {"d", "b"}},
  };
  for (const auto& chain : chains) {
    const std::string text = Chain(chain);
    SCOPED_TRACE(text);
    VpnService server = v2rayServer(text);
    EXPECT_NO_THROW(reducedServerConfig(*server.config.coreConfig));
    EXPECT_EQ(host::CoreDocumentRefusal(host::XrayJson::parse(text)), std::nullopt);
  }
}

}  // namespace
}  // namespace app

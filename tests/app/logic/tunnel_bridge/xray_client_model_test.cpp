// A server's Xray outbounds, routing and DNS reach the core only as the client model rebuilds
// them: every way a hostile server could reach the elevated core through them is refused or
// dropped, on the connect path, the fallback path and the delay test alike, while the forms the
// dashboard's templates use pass unchanged.
#include <qcoro/qcorotask.h>

#include "app/core/utils/util_services.h"
#include "app/logic/controllers/protocol_connect.h"
#include "app/logic/fast_connect/balancer_document.h"
#include "app/logic/tunnel_bridge/connect_failure_text.h"
#include "app/logic/tunnel_bridge/ip_address_text.h"
#include "app/logic/tunnel_bridge/real_ping_probe.h"
#include "app/logic/tunnel_bridge/server_config_reduction.h"
#include "app/logic/tunnel_bridge/v2_config_injector.h"
#include "app/logic/tunnel_bridge/v2ray_channel.h"
#include "tests/app/logic/logic_fixture.h"

namespace app {
namespace {

// Kept as one complete JSON object without streamSettings and ending in its closing brace, because
// streamed() cuts that last character off to add a member. Its tag "proxy" is what the routing
// rules, the balancer selectors and the dialerProxy rows below refer to, so renaming it would make
// those rows fail for another reason than the one they name.
constexpr auto kProxy =
    R"({"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"srv.example","port":443,"users":[{"id":"8b1f3e52-6d0b-4c4e-9f55-2d2f4c1f7a10","encryption":"none"}]}]}})";

// A whole configuration of the proxy, the given further outbounds and the given members.
std::string whole(const std::string& outbounds, const std::string& members = "") {
  // The text is joined, not built as JSON, so a caller may pass several outbounds or members at
  // once as long as they are separated by commas. With outbounds X and members Y the result is
  // {"outbounds":[proxy,X],Y}.
  std::string text = std::string(R"({"outbounds":[)") + kProxy;
  // The comma belongs to the optional part: an empty argument adds nothing, so whole("") is still
  // valid JSON with the proxy as its only outbound.
  if (!outbounds.empty()) text += "," + outbounds;
  text += "]";
  if (!members.empty()) text += "," + members;
  return text + "}";
}

// The proxy with these stream settings.
std::string streamed(const std::string& stream) {
  // A copy, since the next step shortens it and kProxy itself is constant.
  std::string proxy = kProxy;
  // Opens the proxy object again by removing its final brace, so that streamSettings becomes a
  // member of the outbound and not a neighbour of it.
  proxy.pop_back();
  // The three closing characters end, in order, the outbound opened again above, the outbounds
  // list and the document. The stream argument therefore has to be a balanced JSON object of its
  // own.
  return R"({"outbounds":[)" + proxy + R"(,"streamSettings":)" + stream + "}]}";
}

// One refused server. The outbounds text takes either of the two shapes a server may have: a whole
// document with an "outbounds" member, or a bare list of outbounds.
struct Case {
  const char* name;
  std::string outbounds;
  // Routing that the backend gives beside the outbounds, not inside their document. The default
  // lets rows leave it out; the row with the backend's webhook is the one that sets it, to show
  // that this second way in is checked as well.
  std::optional<std::string> routing = std::nullopt;
};

// Both helpers start from v2rayServer and go through V2ConfigInjector::applyStyles. expectRefused
// needs that step to throw, while sent needs it to succeed and reads what comes out at the far
// end.
class XrayClientModel : public test::LogicFixture {
 protected:
  // Whether the model refuses the server on every path that hands it to the core.
  void expectRefused(const Case& c) {
    // The rows share these assertions, so the row's name has to be added to a failure message for
    // it to tell which form got through.
    SCOPED_TRACE(c.name);
    VpnService server = v2rayServer(c.outbounds, c.routing);
    // First the reduction alone, so that a failure here points at the model itself and a failure
    // further down points at a path that does not use it.
    EXPECT_THROW(reducedServerConfig(*server.config.coreConfig), UnsafeServerConfigError);
    // The exception is turned into a flag so that the check after it can be an ASSERT, which
    // leaves this helper before the real connect is tried. An exception of another type is not
    // caught here and fails the test.
    bool refused = false;
    try {
      V2ConfigInjector(ctx()).applyStyles(server);
    } catch (const UnsafeServerConfigError&) {
      refused = true;
    }
    // Past the model the connect would wait for a Windows program this test does not run.
    ASSERT_TRUE(refused) << "the completion passed";
    // The connect path reads it as the server's unusable settings, and sends nothing.
    const auto error = QCoro::waitFor(connectByProtocol(ctx(), server, "Germany", {}));
    // On this path the refusal is a returned error text and not an exception. It is the same text
    // that connectFailureText gives for UnsafeServerConfigError in the last test of this file.
    EXPECT_EQ(error, std::optional<std::string>("t:serverSettingsUnusable"));
  }

  // The text the connect path sends for the server.
  std::string sent(const std::string& outbounds,
                   const std::optional<std::string>& routing = std::nullopt) {
    // Nothing is caught in this helper: a server that the model refuses makes the calling test
    // fail with the exception, so it suits accepted servers only.
    VpnService server = v2rayServer(outbounds, routing);
    // The order is that of a connect: applyStyles reduces and completes the server, and
    // _buildConfig then turns the result into the JSON text that the tests parse or search.
    return V2rayChannel::_buildConfig(V2ConfigInjector(ctx()).applyStyles(server));
  }
};

// Each way a server's configuration could reach the core with a file, socket, URL, listener,
// reverse bridge, local redirect or outside asset, each refused.
TEST_F(XrayClientModel, HostileFormsAreRefused) {
  // Both prefixes stop right after a member name. A row puts "{" in front and the member's value
  // behind, followed by one more brace that closes the stream settings, which is why those rows
  // end in two braces.
  const std::string tls = R"("network":"tcp","security":"tls","tlsSettings":)";
  const std::string reality = R"("network":"tcp","security":"reality","realitySettings":)";
  const std::vector<Case> cases = {
      // A way in: a reverse bridge and freedom's rules for private targets.
      {"vless settings.reverse",
       R"({"outbounds":[{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"srv.example","port":443,"users":[{"id":"u-1","encryption":"none"}]}],"reverse":{"tag":"bridge"}}}]})"},
      {"vless user reverse",
       R"({"outbounds":[{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"srv.example","port":443,"users":[{"id":"u-1","reverse":{"tag":"r"}}]}]}}]})"},
      {"outbound reverse", whole(R"({"protocol":"freedom","tag":"d","reverse":{}})")},
      {"freedom finalRules",
       whole(
           R"({"protocol":"freedom","tag":"direct","settings":{"finalRules":[{"action":"allow","ip":["127.0.0.0/8","10.0.0.0/8"]}]}})")},
      // Files created or appended.
      {"tls masterKeyLog",
       streamed("{" + tls + R"({"serverName":"a.example","masterKeyLog":"C:\\Windows\\x.log"}})")},
      {"reality masterKeyLog",
       streamed("{" + reality +
                R"({"serverName":"a.example","publicKey":"k","masterKeyLog":"/tmp/k"}})")},
      {"masterKeyLog where tls is not chosen",
       streamed(R"({"security":"none","tlsSettings":{"masterKeyLog":"x.log"}})")},
      // Requests to any address.
      {"routing webhook",
       whole(
           "",
           R"("routing":{"rules":[{"type":"field","domain":["a.example"],"outboundTag":"proxy","webhook":{"url":"http://127.0.0.1:8080/","headers":{}}}]})")},
      {"the backend's routing with a webhook", "[" + std::string(kProxy) + "]",
       R"({"rules":[{"type":"field","port":"0-65535","outboundTag":"proxy","webhook":{"url":"http://10.0.0.1/"}}]})"},
      // Files read.
      {"certificateFile",
       streamed(
           "{" + tls +
           R"({"certificates":[{"usage":"encipherment","certificateFile":"C:\\secret.pem","keyFile":"C:\\secret.key"}]}})")},
      {"keyFile only",
       streamed("{" + tls +
                R"({"certificates":[{"certificate":["-----BEGIN"],"keyFile":"/root/k"}]}})")},
      // Redirects and dialer chains to this machine or its network.
      {"redirect to 127.0.0.1",
       whole(R"({"protocol":"freedom","tag":"direct","settings":{"redirect":"127.0.0.1:7100"}})")},
      {"redirect to ::1", whole(R"({"protocol":"freedom","settings":{"redirect":"[::1]:22"}})")},
      {"redirect to mapped loopback",
       whole(R"({"protocol":"freedom","settings":{"redirect":"[::ffff:127.0.0.1]:22"}})")},
      {"redirect to localhost",
       whole(R"({"protocol":"freedom","settings":{"redirect":"localhost:80"}})")},
      {"redirect to the LAN",
       whole(R"({"protocol":"freedom","settings":{"redirect":"192.168.1.1:80"}})")},
      {"redirect to 0.0.0.0",
       whole(R"({"protocol":"freedom","settings":{"redirect":"0.0.0.0:80"}})")},
      {"redirect keeping the host",
       whole(R"({"protocol":"freedom","settings":{"redirect":":22"}})")},
      {"the device's own address off the DNS port",
       whole(R"({"protocol":"freedom","settings":{"redirect":"LOCAL_DNS_IP:22"}})")},
      {"dialer chain to a loopback redirect",
       R"({"outbounds":[{"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"srv.example","port":443,"users":[{"id":"u-1"}]}]},"streamSettings":{"sockopt":{"dialerProxy":"fwd"}}},{"protocol":"freedom","tag":"fwd","settings":{"redirect":"127.0.0.1:7100"}}]})"},
      {"dialer proxy to an unknown tag", streamed(R"({"sockopt":{"dialerProxy":"elsewhere"}})")},
      {"dialer proxy to itself", streamed(R"({"sockopt":{"dialerProxy":"proxy"}})")},
      {"dns outbound to loopback",
       whole(R"({"protocol":"dns","tag":"dns-out","settings":{"address":"127.0.0.1","port":53}})")},
      {"wireguard endpoint on loopback",
       whole(
           R"({"protocol":"wireguard","tag":"wg","settings":{"secretKey":"k","peers":[{"publicKey":"p","endpoint":"127.0.0.1:51820"}]}})")},
      // Local sockets and pipes.
      {"domainsocket network", streamed(R"({"network":"domainsocket"})")},
      {"dsSettings", streamed(R"({"network":"tcp","dsSettings":{"path":"\\\\.\\pipe\\x"}})")},
      {"listener's proxy protocol", streamed(R"({"sockopt":{"acceptProxyProtocol":true}})")},
      // Into the program's own inbounds, or protocols a client of this program has no use for.
      {"loopback outbound",
       whole(R"({"protocol":"loopback","tag":"lo","settings":{"inboundTag":"socks"}})")},
      {"dokodemo outbound", whole(R"({"protocol":"dokodemo-door","tag":"d"})")},
      {"socks outbound",
       whole(
           R"({"protocol":"socks","tag":"s","settings":{"servers":[{"address":"127.0.0.1","port":1080}]}})")},
      {"no protocol", whole(R"({"tag":"none"})")},
      // DNS hosts and servers.
      {"dns hosts to loopback", whole("", R"("dns":{"hosts":{"bank.example":"127.0.0.1"}})")},
      {"dns hosts to the LAN",
       whole("", R"("dns":{"hosts":{"bank.example":["8.8.8.8","10.1.1.1"]}})")},
      {"dns hosts to localhost", whole("", R"("dns":{"hosts":{"bank.example":"LocalHost"}})")},
      {"dns hosts to a path", whole("", R"("dns":{"hosts":{"a.example":"C:\\hosts"}})")},
      {"dns hosts key naming a file",
       whole("", R"("dns":{"hosts":{"ext:hosts.dat:x":"1.2.3.4"}})")},
      {"dns server as a file URL", whole("", R"("dns":{"servers":["file:///etc/hosts"]})")},
      {"dns server as plain HTTP", whole("", R"("dns":{"servers":["http://10.0.0.1/dns"]})")},
      {"dns server over HTTPS", whole("", R"("dns":{"servers":["https://1.1.1.1/dns-query"]})")},
      {"dns server over TCP", whole("", R"("dns":{"servers":["tcp+local://8.8.8.8:53"]})")},
      {"dns server with a port in its address", whole("", R"("dns":{"servers":["8.8.8.8:53"]})")},
      {"dns server path with a query",
       whole("", R"("dns":{"servers":["https://d.example/q?x=1"]})")},
      {"dns server with a path", whole("", R"("dns":{"servers":[{"address":"C:\\dns.txt"}]})")},
      // Asset files, in outbounds too, and built-in names with path characters.
      {"ext: inside an outbound",
       streamed(R"({"network":"ws","wsSettings":{"path":"/","headers":{"X":"ext:geo.dat:x"}}})")},
      {"ext: in a rule",
       whole(
           "",
           R"("routing":{"rules":[{"type":"field","domain":["ext:../../secret.dat:x"],"outboundTag":"proxy"}]})")},
      {"geosite with a path",
       whole(
           "",
           R"("routing":{"rules":[{"type":"field","domain":["geosite:../../x"],"outboundTag":"proxy"}]})")},
      {"geosite with a slash",
       whole(
           "",
           R"("routing":{"rules":[{"type":"field","domain":["geosite:a/b"],"outboundTag":"proxy"}]})")},
      {"geosite in capitals with a backslash",
       whole(
           "",
           R"("routing":{"rules":[{"type":"field","domain":["GEOSITE:a\\b"],"outboundTag":"proxy"}]})")},
      {"geoip with a colon",
       whole("",
             R"("routing":{"rules":[{"type":"field","ip":["geoip:x:y"],"outboundTag":"proxy"}]})")},
      {"an ip that is a file name",
       whole("",
             R"("routing":{"rules":[{"type":"field","ip":["rules.dat"],"outboundTag":"proxy"}]})")},
      {"dns domains with a path",
       whole("", R"("dns":{"servers":[{"address":"1.1.1.1","domains":["geosite:..\\x"]}]})")},
      // Values not of their kind.
      {"unknown security", streamed(R"({"security":"xtls"})")},
      {"unknown network", streamed(R"({"network":"quic"})")},
      {"certificate to issue",
       streamed("{" + tls + R"({"certificates":[{"usage":"issue","certificate":["x"]}]}})")},
      {"a host with a path",
       R"({"outbounds":[{"protocol":"vmess","settings":{"vnext":[{"address":"a.example/x","port":443,"users":[{"id":"u"}]}]}}]})"},
      {"a port out of range",
       R"({"outbounds":[{"protocol":"trojan","settings":{"servers":[{"address":"a.example","port":70000,"password":"p"}]}}]})"},
      {"a tag with a slash", whole(R"({"protocol":"blackhole","tag":"a/b"})")},
      {"outbounds not a list", R"({"outbounds":{"protocol":"freedom"}})"},
      {"a rule type of its own",
       whole("", R"("routing":{"rules":[{"type":"chain","outboundTag":"proxy"}]})")},
      {"a balancer strategy of its own",
       whole(
           "",
           R"("routing":{"balancers":[{"tag":"b","selector":["proxy"],"strategy":{"type":"script"}}]})")},
      {"a control character", streamed(R"({"network":"ws","wsSettings":{"path":"/\n"}})")},
  };
  // An ASSERT inside expectRefused only leaves that helper. The wrapper carries the fatal failure
  // out to this loop and ends the test, so no later row runs after one that passed the completion.
  // A failed EXPECT is not fatal and lets the next rows run.
  for (const Case& c : cases) ASSERT_NO_FATAL_FAILURE(expectRefused(c));
}

// Members a client does not need are dropped, and the rest still connects.
TEST_F(XrayClientModel, UnknownMembersAreDropped) {
  // The made-up members and the values that must vanish carry the word "unknown" with a number,
  // some as a name (unknownOne), some as a value (unknownSix) and one inside a URL (unknownFive).
  // A single search then finds a leak at any depth, and the number tells where it came from.
  const std::string text = sent(R"({
    "outbounds":[
      {"protocol":"vless","tag":"proxy","sendThrough":"10.0.0.5","proxySettings":{"tag":"d"},
       "targetStrategy":"UseIP","unknownOne":1,
       "settings":{"vnext":[{"address":"srv.example","port":443,"unknownTwo":2,
         "users":[{"id":"u-1","encryption":"none","unknownThree":"x"}]}]},
       "streamSettings":{"network":"xhttp","security":"tls",
         "xhttpSettings":{"path":"/x","mode":"auto","extra":{"downloadSettings":{"address":"unknownFour"}}},
         "tlsSettings":{"serverName":"srv.example","echConfigList":"https://unknownFive/dns-query"},
         "realitySettings":{"show":true,"privateKey":"unknownSix"},
         "sockopt":{"interface":"unknownSeven","tproxy":"redirect","tcpNoDelay":true}}},
      {"protocol":"freedom","tag":"d","settings":{"noises":[{"type":"str","packet":"unknownEight"}],
         "proxyProtocol":2}}],
    "routing":{"unknownNine":1,"rules":[{"type":"field","unknownTen":["10.0.0.0/8"],
       "port":"0-65535","outboundTag":"proxy"}]},
    "dns":{"servers":["1.1.1.1"],"fakedns":[{"ipPool":"198.18.0.0/15"}],"unknownEleven":true},
    "inbounds":[{"listen":"0.0.0.0","port":1,"protocol":"socks","tag":"unknownTwelve"}],
    "reverse":{"bridges":[{"tag":"unknownThirteen"}]}})");
  // The search runs over the completed text and not over the reduced server, so it would also
  // notice a member that the completion copied from the unreduced input.
  EXPECT_EQ(text.find("unknown"), std::string::npos) << text;
  // Real Xray member names that must go too and carry no marker. The search is for plain
  // substrings, so a member that the completion adds itself would also trip it if its name
  // contained one of these words, such as "show".
  for (const char* member :
       {"sendThrough", "proxySettings", "targetStrategy", "extra", "echConfigList", "show",
        "interface", "tproxy", "noises", "proxyProtocol", "reverse", "ipPool"})
    EXPECT_EQ(text.find(member), std::string::npos) << member << " in " << text;
  // The searches above prove what is absent. The parsed document is needed to prove that what
  // remains is still in its place.
  const Json doc = json::parse(text);
  // A sockopt object is reduced member by member and not dropped as a whole: of interface, tproxy
  // and tcpNoDelay the last one stays.
  EXPECT_EQ(doc["outbounds"][0]["streamSettings"]["sockopt"], Json({{"tcpNoDelay", true}}));
  // The rule loses unknownTen and keeps its other three members. Being found at index 0, it also
  // shows that the completion puts no rule of its own in front of the server's.
  EXPECT_EQ(doc["routing"]["rules"][0],
            Json({{"type", "field"}, {"port", "0-65535"}, {"outboundTag", "proxy"}}));
  EXPECT_EQ(doc["inbounds"][0]["tag"], "socks");
  // The comparison is exact: fakedns and unknownEleven are gone, and the completion has added
  // nothing to a dns object that the server supplied.
  EXPECT_EQ(doc["dns"], Json({{"servers", Json::array({"1.1.1.1"})}}));
}

// The forms of the dashboard's templates and of the program's own writers pass unchanged.
TEST_F(XrayClientModel, TemplateFormsPassUnchanged) {
  // The entries also depend on each other. "frag-proxy" dials through "fragment", which stands
  // after it in the list, so the check that a dialerProxy names a known tag has to look at the
  // whole list and not only at the outbounds read so far. The placeholders LOCAL_DNS_IP and
  // $private_key must come through as they are written.
  const std::vector<std::string> outbounds =
      {
          // The demo backend's servers and emergency configuration.
          R"({"protocol":"freedom","tag":"proxy","settings":{}})",
          // VLESS over TCP and VMess, as the real-core tests connect them.
          R"({"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"10.98.0.1","port":10443,"users":[{"id":"8b1f3e52-6d0b-4c4e-9f55-2d2f4c1f7a10","encryption":"none"}]}]}})",
          R"({"protocol":"vmess","tag":"proxy","settings":{"vnext":[{"address":"10.98.0.1","port":10444,"users":[{"id":"8b1f3e52-6d0b-4c4e-9f55-2d2f4c1f7a10","alterId":0,"security":"auto"}]}]}})",
          // VLESS with REALITY and vision.
          R"({"protocol":"vless","tag":"proxy","settings":{"vnext":[{"address":"srv.example","port":443,"users":[{"id":"u-1","encryption":"none","flow":"xtls-rprx-vision","level":0}]}]},"streamSettings":{"network":"tcp","security":"reality","realitySettings":{"serverName":"www.example.com","fingerprint":"chrome","publicKey":"Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw","shortId":"6ba85179e30d4fc2","spiderX":"/"}},"mux":{"enabled":false,"concurrency":-1}})",
          // VMess over WebSocket with TLS, Trojan over gRPC, H2, HTTP upgrade and XHTTP.
          R"({"protocol":"vmess","tag":"ws","settings":{"vnext":[{"address":"cdn.example","port":443,"users":[{"id":"u-2","alterId":0,"security":"auto"}]}]},"streamSettings":{"network":"ws","security":"tls","wsSettings":{"path":"/ws?ed=2048","headers":{"Host":"cdn.example"}},"tlsSettings":{"serverName":"cdn.example","alpn":["h2","http/1.1"],"fingerprint":"chrome","allowInsecure":false}}})",
          R"({"protocol":"trojan","tag":"grpc","settings":{"servers":[{"address":"t.example","port":443,"password":"secret-pass"}]},"streamSettings":{"network":"grpc","security":"tls","grpcSettings":{"serviceName":"tun","multiMode":true},"tlsSettings":{"serverName":"t.example","certificates":[{"usage":"verify","certificate":["-----BEGIN CERTIFICATE-----","MIIB","-----END CERTIFICATE-----"]}]}}})",
          R"({"protocol":"vless","tag":"h2","settings":{"vnext":[{"address":"h.example","port":443,"users":[{"id":"u-3","encryption":"none"}]}]},"streamSettings":{"network":"h2","security":"tls","httpSettings":{"host":["h.example"],"path":"/h2"}}})",
          R"({"protocol":"vless","tag":"up","settings":{"vnext":[{"address":"u.example","port":80,"users":[{"id":"u-4","encryption":"none"}]}]},"streamSettings":{"network":"httpupgrade","httpupgradeSettings":{"path":"/up","host":"u.example"}}})",
          R"({"protocol":"vless","tag":"xh","settings":{"vnext":[{"address":"x.example","port":443,"users":[{"id":"u-5","encryption":"none"}]}]},"streamSettings":{"network":"xhttp","security":"tls","xhttpSettings":{"path":"/xh","mode":"packet-up","host":"x.example"},"tlsSettings":{"serverName":"x.example"}}})",
          R"({"protocol":"vmess","tag":"tcp-http","settings":{"vnext":[{"address":"p.example","port":80,"users":[{"id":"u-6"}]}]},"streamSettings":{"network":"tcp","tcpSettings":{"header":{"type":"http","request":{"version":"1.1","method":"GET","path":["/"],"headers":{"Host":["p.example"]}}}}}})",
          // Shadowsocks, fragments through a dialer proxy, WARP, DNS and the block outbound.
          R"({"protocol":"shadowsocks","tag":"ss","settings":{"servers":[{"address":"1.2.3.4","port":8388,"method":"2022-blake3-aes-128-gcm","password":"YWJjZGVmZ2hpamtsbW5vcA==","uot":true}]}})",
          R"({"protocol":"vless","tag":"frag-proxy","settings":{"vnext":[{"address":"srv.example","port":443,"users":[{"id":"u-7","encryption":"none"}]}]},"streamSettings":{"network":"tcp","security":"tls","tlsSettings":{"serverName":"srv.example"},"sockopt":{"dialerProxy":"fragment","tcpKeepAliveIdle":100,"mark":255}}})",
          R"({"protocol":"freedom","tag":"fragment","settings":{"domainStrategy":"AsIs","fragment":{"packets":"tlshello","length":"100-200","interval":"10-20"}}})",
          R"({"protocol":"freedom","tag":"direct","settings":{"domainStrategy":"UseIP","redirect":"1.1.1.1:53"}})",
          R"({"protocol":"freedom","tag":"dns-local","settings":{"redirect":"LOCAL_DNS_IP:53"}})",
          R"({"protocol":"wireguard","tag":"warp","settings":{"secretKey":"$private_key","address":["172.16.0.2/32","2606:4700:110:8a36::1/128"],"peers":[{"publicKey":"bmXOC+F1FxEMF9dyiK2H5/1SUtzH0JuVo51h2wPfgyo=","endpoint":"engage.cloudflareclient.com:2408","allowedIPs":["0.0.0.0/0","::/0"]}],"mtu":1280,"reserved":[0,0,0]}})",
          R"({"protocol":"dns","tag":"dns-out","settings":{"network":"udp","address":"1.1.1.1","port":53}})",
          R"({"protocol":"blackhole","tag":"block","settings":{"response":{"type":"http"}}})",
      };
  std::string list = "[";
  // The list starts as "[" with a size of 1, so the first outbound gets no comma and each later
  // one does.
  for (const auto& outbound : outbounds) list += (list.size() > 1 ? "," : "") + outbound;
  list += "]";
  // These names mark the limits of the refusals above. "geosite:google@cn" and "geoip:!ir" pass,
  // so @ and ! are allowed in a built-in name where a slash, backslash or further colon is not.
  // The regexp entry holds a backslash after JSON decoding, so that ban must not spread to
  // patterns.
  const std::string routing =
      R"({"domainStrategy":"IPIfNonMatch","rules":[{"type":"field","port":53,"network":"udp","outboundTag":"dns-out"},{"type":"field","domain":["geosite:category-ads-all","geosite:google@cn","regexp:^ads\\.","domain:ir","full:a.example","keyword:track"],"outboundTag":"block"},{"type":"field","ip":["geoip:private","geoip:!ir","10.0.0.0/8","fd00::/8","1.2.3.4"],"outboundTag":"direct"},{"type":"field","inboundTag":["socks","http"],"protocol":["bittorrent"],"outboundTag":"direct"},{"type":"field","port":"0-65535","balancerTag":"balancer"}],"balancers":[{"tag":"balancer","selector":["proxy","ws"],"strategy":{"type":"leastPing"},"fallbackTag":"proxy"}]})";
  // "localhost" is accepted here as a DNS server although it is refused as the target of a hosts
  // entry, so the two places need separate rules. The hosts values cover a single name as well as
  // a list of addresses.
  const std::string dns =
      R"({"hosts":{"domain:googleapis.cn":"googleapis.com","dns.example":["8.8.8.8","2001:4860:4860::8888"]},"servers":["1.1.1.1","dns.google","2001:4860:4860::8888","localhost","LOCAL_DNS_IP",{"address":"8.8.4.4","port":53,"domains":["geosite:google","domain:example.org"],"expectIPs":["geoip:us"],"skipFallback":true}],"queryStrategy":"UseIP"})";
  // One parsed document serves as the input and as the expected value for the checks that follow,
  // so a form cannot be changed in one place and forgotten in the other.
  const Json server = json::parse(R"({"outbounds":)" + list + R"(,"routing":)" + routing +
                                  R"(,"dns":)" + dns + "}");
  // The reduction is called alone first, without the completion, so that a lost member can be
  // blamed on the model and not on a later step.
  const Json reduced = clientMembers(server);
  // Dumped texts are compared, so a member that moved to another position counts as a change just
  // as a missing one does.
  EXPECT_EQ(json::dump(reduced["outbounds"]), json::dump(server["outbounds"]));
  EXPECT_EQ(json::dump(reduced["routing"]), json::dump(server["routing"]));
  EXPECT_EQ(json::dump(reduced["dns"]), json::dump(server["dns"]));
  // The same list as a bare one, with the backend's routing beside it, connects completed.
  const Json doc = json::parse(sent(list, routing));
  // Equality after the whole path means more than it does above: the completion may not add an
  // outbound of its own to the server's list.
  EXPECT_EQ(json::dump(doc["outbounds"]), json::dump(server["outbounds"]));
  // The same holds for the rules and balancers: routing supplied beside the list is sent exactly
  // as given, with no rule put before or after its own.
  EXPECT_EQ(json::dump(doc["routing"]), json::dump(server["routing"]));
  // The input has no "api" member, so finding one shows that the completion really ran and that
  // the equalities above are not those of untouched input.
  EXPECT_TRUE(doc.contains("api"));
}

// The fast-connect balancer's document passes the model whole.
TEST_F(XrayClientModel, TheBalancerDocumentPasses) {
  // Two candidates with the same outbound and the same tag. They differ only in their id, which
  // makes a clash of tags certain unless the balancer renames them.
  std::vector<VpnService> candidates;
  for (const char* id : {"a", "b"}) {
    VpnService server = v2rayServer("[" + std::string(kProxy) + "]");
    server.id = id;
    server.isReadyToApply = false;
    // The outbound is stored in both shapes: as a bare list here and as a whole document in
    // customOutbounds below. The balancer has to end up with one outbound for each server all the
    // same.
    server.authorizationString = RawJson(json::parse("[" + std::string(kProxy) + "]"));
    server.config.coreConfig->customOutbounds = RawJson(json::parse(whole("")));
    candidates.push_back(std::move(server));
  }
  // The callback returns index 0 whatever count it is given, so a choice made through it is the
  // same on each run.
  auto base = buildBalancerService(candidates, std::nullopt, "https://check.example/",
                                   [](std::size_t) { return std::size_t{0}; });
  // Fatal, because the result is dereferenced in the next statement and would be empty if no
  // document could be built.
  ASSERT_TRUE(base);
  // The built service takes the same two steps as an ordinary server, so a member that the
  // balancer writes and the model does not know would be dropped here.
  const Json doc =
      json::parse(V2rayChannel::_buildConfig(V2ConfigInjector(ctx()).applyStyles(*base)));
  // The candidates' ids become tag suffixes: "proxy" of server "a" turns into "proxy-a". Without
  // them the selector could not tell the two servers apart.
  EXPECT_EQ(doc["routing"]["balancers"][0]["selector"], Json::array({"proxy-a", "proxy-b"}));
  // One for each candidate and nothing else.
  EXPECT_EQ(doc["outbounds"].size(), 2u);
  // Top-level members that the model does not know are dropped, as UnknownMembersAreDropped shows,
  // so this one reaches the core only while the model lets it through or a later step adds it.
  EXPECT_TRUE(doc.contains("burstObservatory"));
}

// A server as the dashboard gives it: its configuration made from its authorization string.
VpnService dashboardServer(const std::string& text) {
  // The same text fills the core configuration here and the authorization string below, so
  // strippedCopy starts from the same outbounds whichever of the two it reads.
  VpnService server = test::LogicEnv::v2rayServer(text);
  server.authorizationString = RawJson(json::parse(text));
  return server;
}

// The delay test sends only the modelled outbounds, and nothing for a refused server.
TEST_F(XrayClientModel, TheDelayTestSendsOnlyModelledOutbounds) {
  RealPingProbe probe(ctx());
  // The outbound "d" carries a sendThrough, and the document has routing, dns and inbounds beside
  // its outbounds. All of these are expected to go, although the routing and dns forms used here
  // are ones that the connect path accepts.
  const VpnService kept = probe.strippedCopy(dashboardServer(
      whole(R"({"protocol":"freedom","tag":"d","sendThrough":"10.0.0.5"})",
            R"("routing":{"rules":[]},"dns":{"servers":["1.1.1.1"]},"inbounds":[])")));
  const std::string text = json::dump(kept.config.coreConfig->toJson(true));
  // An exact text and not a search: a delay test needs the outbounds only, so one extra top-level
  // member is a failure even when it is harmless.
  EXPECT_EQ(text,
            R"({"outbounds":[)" + std::string(kProxy) + R"(,{"protocol":"freedom","tag":"d"}]})");
  const VpnService bare = probe.strippedCopy(dashboardServer(
      R"([{"protocol":"freedom","tag":"proxy","settings":{"redirect":"8.8.8.8:53"}}])"));
  EXPECT_EQ(
      json::dump(bare.config.coreConfig->toJson(true)),
      R"({"outbounds":[{"protocol":"freedom","tag":"proxy","settings":{"redirect":"8.8.8.8:53"}}]})");
  // One refused form for each kind of input: an extra outbound, stream settings and a bare list.
  // The last one is wrapped in std::string because the elements of a braced list in a range-based
  // for must all have the same type.
  for (const std::string& hostile :
       {whole(R"({"protocol":"loopback","tag":"lo"})"),
        streamed(R"({"security":"tls","tlsSettings":{"certificates":[{"certificateFile":"/k"}]}})"),
        std::string(R"([{"protocol":"freedom","settings":{"redirect":"127.0.0.1:22"}}])")}) {
    // These entries have no name, so the whole text is the trace.
    SCOPED_TRACE(hostile);
    // The exception comes out of strippedCopy itself, so the caller gets no copy that it could
    // send.
    EXPECT_THROW(probe.strippedCopy(dashboardServer(hostile)), UnsafeServerConfigError);
  }
}

TEST_F(XrayClientModel, LocalAddresses) {
  for (const char* local : {"127.0.0.1", "127.255.0.9", "0.0.0.0", "10.1.2.3", "172.16.0.1",
                            "172.31.255.255", "192.168.0.1", "169.254.1.1", "100.64.0.1", "::1",
                            "::", "fe80::1", "fd00::1", "::ffff:127.0.0.1", "::ffff:10.0.0.1"})
    EXPECT_TRUE(isLocalAddressText(local)) << local;
  for (const char* outside : {"8.8.8.8", "172.32.0.1", "100.128.0.1", "1.1.1.1", "2001:4860::8888",
                              "localhost", "127.0.0.1:80"})
    EXPECT_FALSE(isLocalAddressText(outside)) << outside;
}

// Guards the wording that expectRefused relies on, here without a server or a connect around it.
TEST_F(XrayClientModel, TheRefusalReadsAsUnusableSettings) {
  // The exception's own message, "x", does not appear in the text that the user gets.
  EXPECT_EQ(connectFailureText(ctx().get<UtilServices>(), UnsafeServerConfigError("x")),
            "t:serverSettingsUnusable");
}

}  // namespace
}  // namespace app

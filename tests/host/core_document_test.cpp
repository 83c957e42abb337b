/*
 * Checks how a client configuration becomes the document the core is given: members the model
 * knows pass through, unknown ones are dropped, and a forbidden value refuses the configuration
 * and reports its place. Inputs are written as JSON text, parsed, and given to BuildCoreDocument
 * or CoreDocumentRefusal; results are compared as parsed JSON, as dumped text or as the refusal's
 * wording. Later tests take the same rules through CompleteForTun, which works on parsed JSON and
 * adds members of its own, and PingCoreDocument, which goes from text to text. The shared texts
 * are constants and each test changes its own parsed copy, so the tests don't depend on their
 * order.
 */
#include "host/xray/core_document.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/xray/xray_config.h"

namespace {

using host::XrayFailure;
using host::XrayJson;

// Malformed text makes parse throw, so a typing slip in a case ends that test with an exception
// instead of passing for a refusal.
XrayJson Parse(const std::string& text) { return XrayJson::parse(text); }

// Gives the member names in the order the object holds them. XrayJson keeps insertion order, which
// is why the expected lists below can run "inbounds", "outbounds", "routing" and not
// alphabetically; a change of order fails the comparison as much as a missing name does.
std::vector<std::string> Members(const XrayJson& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// The refusal's text as the engine logs it; "" when the document is built.
std::string RefusalText(const XrayJson& config) {
  const auto refusal = host::CoreDocumentRefusal(config);
  // The empty text can't be mistaken for a refusal: every expected refusal below starts with one
  // of three fixed sentences, so a case that is wrongly accepted shows up as "" against a full
  // sentence.
  return refusal ? host::XrayFailureText(*refusal) : "";
}

// A complete outbound without "streamSettings", so a case can add the one member it is about and
// nothing else in it gives cause for refusal. The tag "proxy" matters too: the case of a dialer
// chain to itself names this tag.
const std::string kVless =
    R"({"tag":"proxy","protocol":"vless","settings":{"vnext":[{"address":"vpn.example.com",)"
    R"("port":443,"users":[{"id":"6a3c0f1e-8e63-4c38-9d6b-2d0b6f0e2a11","encryption":"none",)"
    R"("flow":"xtls-rprx-vision"}]}]}})";

// A configuration with the server's outbounds in `outbounds` (a JSON list's members).
std::string WithOutbounds(const std::string& outbounds) {
  // The text is pasted between the brackets as it is, so one object becomes outbounds[0], the
  // place the expected refusals name. Several objects would need their own commas.
  return R"({"outbounds":[)" + outbounds + "]}";
}

// A VLESS outbound whose "streamSettings" is `stream`.
std::string VlessWithStream(const std::string& stream) {
  // Parsed anew on each call, so the stream settings of one case can't leak into the next.
  XrayJson outbound = Parse(kVless);
  outbound["streamSettings"] = Parse(stream);
  return WithOutbounds(outbound.dump());
}

// Certificate content given inline, line breaks included. It has to pass, while a file name in the
// same member, such as "C:/ProgramData/x.pem", is refused; the ban on control characters seen with
// a WebSocket path must therefore not catch the line breaks here.
constexpr char kPem[] =
    "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUQ2Fb\n-----END CERTIFICATE-----\n";

// What the application sends for its templates: its proxy inbounds and DNS forwarder, a
// server's VLESS over TLS and VMess over WebSocket, the WARP WireGuard outbound, the block and
// direct outbounds of the domain rules, the routing with domain rules and a balancer, the DNS
// preset and the fast-connect observatory. The core is given all of it as it came.
const char kTemplates[] = R"({
  "inbounds":[
    {"listen":"127.0.0.1","port":10808,"protocol":"socks","tag":"socks",
     "sniffing":{"enabled":true,"destOverride":["http","tls","fakedns"],"routeOnly":false},
     "settings":{"auth":"noauth","udp":true,"allowTransparent":true}},
    {"listen":"0.0.0.0","port":10809,"protocol":"http","tag":"http",
     "sniffing":{"enabled":true,"destOverride":["http","tls","fakedns"],"routeOnly":false},
     "settings":{"auth":"noauth","udp":true,"allowTransparent":true}},
    {"tag":"dns-in","listen":"127.0.0.1","protocol":"dokodemo-door","port":10853,
     "settings":{"address":"8.8.8.8","port":53,"network":"tcp,udp"}}],
  "outbounds":[
    {"tag":"proxy-1","protocol":"vless","settings":{"vnext":[{"address":"vpn.example.com",
     "port":443,"users":[{"id":"6a3c0f1e-8e63-4c38-9d6b-2d0b6f0e2a11","encryption":"none",
     "flow":"xtls-rprx-vision"}]}]},
     "streamSettings":{"network":"tcp","security":"tls","tlsSettings":{"serverName":
     "vpn.example.com","alpn":["h2","http/1.1"],"fingerprint":"chrome","allowInsecure":false},
     "sockopt":{"mark":438,"dialerProxy":"frag"}}},
    {"tag":"proxy-2","protocol":"vmess","settings":{"vnext":[{"address":"203.0.113.7",
     "port":"8443","users":[{"id":"6a3c0f1e-8e63-4c38-9d6b-2d0b6f0e2a11","alterId":0,
     "security":"auto"}]}]},
     "streamSettings":{"network":"ws","security":"none","wsSettings":{"path":"/ray",
     "headers":{"Host":"cdn.example.com"}}},"mux":{"enabled":true,"concurrency":8}},
    {"tag":"proxy-3","protocol":"vless","settings":{"vnext":[{"address":"198.51.100.4",
     "port":443,"users":[{"id":"u","encryption":"none"}]}]},
     "streamSettings":{"network":"grpc","security":"reality","grpcSettings":{"serviceName":"g",
     "multiMode":true},"realitySettings":{"serverName":"www.example.org","fingerprint":"chrome",
     "publicKey":"Z84J2IelR9ch3k8VtlVhhs5ycBUlXA7wHBWcBrjqnAw","shortId":"6ba85179e30d4fc2",
     "spiderX":"/"}}},
    {"tag":"proxy-4","protocol":"trojan","settings":{"servers":[{"address":"tr.example.net",
     "port":443,"password":"p"}]},"streamSettings":{"network":"xhttp","security":"tls",
     "xhttpSettings":{"path":"/x","mode":"auto"},"tlsSettings":{"serverName":"tr.example.net"}}},
    {"tag":"proxy-5","protocol":"shadowsocks","settings":{"servers":[{"address":"ss.example.net",
     "port":8388,"method":"chacha20-ietf-poly1305","password":"p","uot":true}]},
     "streamSettings":{"network":"http","httpSettings":{"host":["h.example.net"],"path":"/"}}},
    {"tag":"warp","protocol":"wireguard","settings":{"secretKey":"$private_key",
     "address":["172.16.0.2/32","2606:4700:110:8a36::1/128"],"peers":[{"publicKey":
     "$public_key","endpoint":"engage.cloudflareclient.com:2408","allowedIPs":["0.0.0.0/0"]}],
     "mtu":1280,"reserved":[0,0,0]}},
    {"tag":"frag","protocol":"freedom","settings":{"domainStrategy":"UseIP","fragment":
     {"packets":"tlshello","length":"100-200","interval":"10-20"}}},
    {"protocol":"blackhole","tag":"block","settings":{"response":{"type":"http"}}},
    {"protocol":"freedom","tag":"direct","settings":{"redirect":"1.1.1.1:53"}}],
  "routing":{"domainStrategy":"AsIs","rules":[
    {"type":"field","outboundTag":"direct","domain":["domain:example.net","geosite:cn",
     "geosite:geolocation-!cn","full:ext.example","regexp:^a\\.b$","keyword:ads"]},
    {"type":"field","outboundTag":"direct","ip":["192.168.1.0/24","geoip:private","10.0.0.1",
     "geoip:!cn"]},
    {"type":"field","inboundTag":["dns-in"],"network":"tcp,udp","port":"53,1000-2000",
     "outboundTag":"proxy-1"},
    {"type":"field","port":"0-65535","balancerTag":"fast"}],
    "balancers":[{"tag":"fast","selector":["proxy-"],"fallbackTag":"proxy-1",
     "strategy":{"type":"leastPing"}}]},
  "dns":{"hosts":{"domain:googleapis.cn":"googleapis.com","full:a.example":["203.0.113.9"]},
    "servers":["8.8.8.8",{"address":"1.1.1.3","skipFallback":true,"domains":["geosite:cn"]},
    "192.168.1.10"],"queryStrategy":"UseIP"},
  "burstObservatory":{"subjectSelector":["proxy-"],"pingConfig":{"destination":
    "https://www.google.com/generate_204","interval":"1m","connectivity":"","timeout":"5s",
    "samplingCount":2}}})";

TEST(BuildCoreDocument, TheTemplatesReachTheCoreAsTheyCame) {
  XrayJson config = Parse(kTemplates);
  // The inline certificate is added in code because its line breaks would need escaping inside the
  // raw JSON text. It goes to outbounds[1], the VMess server with security "none", so the test
  // also shows that tlsSettings are kept when the security in use isn't TLS.
  config["outbounds"][1]["streamSettings"]["tlsSettings"] =
      XrayJson{{"certificates", XrayJson::array({{{"usage", "verify"}, {"certificate", kPem}}})}};
  const host::CoreDocument built = host::BuildCoreDocument(config, true);
  // Stops here on a refusal, since comparing the document would add nothing. The message
  // dereferences the optional, which holds a value whenever the message is built: the streamed
  // part is evaluated only when the assertion fails, that is, when a refusal is present.
  ASSERT_EQ(built.refusal, std::nullopt) << host::XrayFailureText(*built.refusal);
  // Only what an HTTP inbound does not read goes.
  XrayJson expected = config;
  // inbounds[1] is the HTTP one. The SOCKS inbound at index 0 has the same two members and keeps
  // them, so what is dropped depends on the protocol and not on the member's name alone;
  // "allowTransparent" stays in both.
  expected["inbounds"][1]["settings"].erase("auth");
  expected["inbounds"][1]["settings"].erase("udp");
  // Compares whole documents, so a member lost, added or altered at any depth fails the test.
  EXPECT_EQ(built.document, expected);
}

// Each of these would have the elevated core open a way in, write or read a file, call a URL
// or reach this machine's own services: refused, with the place of the value.
TEST(BuildCoreDocument, RefusesWhatTheCoreMayNotBeGiven) {
  const std::string refused = "xray config has a value the core may not be given at ";
  // Used where a rule, domain list or DNS host name selects entries from a named file. The prefix
  // is matched despite capitals and leading spaces, as "  Ext-IP:x.dat:t" shows. The same spelling
  // as a server's address gets the general sentence, because there it is judged as a host and not
  // as a list entry.
  const std::string asset = "xray config names an asset file of its own at ";
  const std::string beyond = "xray config has an inbound that listens beyond loopback at ";
  // Built in code from the valid outbound, so "reverse" is the sole difference between this case
  // and one that passes. The flat form of the settings, without "vnext", has its own case below.
  XrayJson reverse = Parse(kVless);
  reverse["settings"]["reverse"] = {{"tag", "bridge"}};
  // Each config is meant to hold one forbidden value, because the check reports a single place.
  // Where two outbounds work together the place tells which one is at fault: in the chain to
  // "loop", outbounds[0] names a tag that exists and is accepted, and the refusal points to
  // outbounds[1].settings.redirect. A new case needs the exact place, not just the fact of a
  // refusal.
  struct Case {
    const char* name;
    std::string config;
    std::string refusal;
  } cases[] = {
      // A way in.
      {"a reverse bridge in a VLESS outbound", WithOutbounds(reverse.dump()),
       refused + "outbounds[0].settings.reverse"},
      {"freedom with final rules",
       WithOutbounds(R"({"protocol":"freedom","settings":{"finalRules":[{"action":"allow",)"
                     R"("ip":["127.0.0.0/8","10.0.0.0/8"]}]}})"),
       refused + "outbounds[0].settings.finalRules"},
      {"a reverse member at the top of the outbound settings of vless (flat form)",
       WithOutbounds(R"({"protocol":"vless","settings":{"address":"a.example","port":1,)"
                     R"("id":"u","reverse":{"tag":"r"}}})"),
       refused + "outbounds[0].settings.reverse"},
      // Files created or appended.
      {"a TLS key log",
       VlessWithStream(R"({"security":"tls","tlsSettings":{"masterKeyLog":"C:/k.log"}})"),
       refused + "outbounds[0].streamSettings.tlsSettings.masterKeyLog"},
      {"a REALITY key log",
       VlessWithStream(R"({"security":"reality","realitySettings":{"masterKeyLog":"k.log"}})"),
       refused + "outbounds[0].streamSettings.realitySettings.masterKeyLog"},
      // Requests to any URL.
      {"a rule's webhook",
       R"({"routing":{"rules":[{"outboundTag":"direct","port":"0-65535","webhook":)"
       R"({"url":"http://127.0.0.1:8080/","headers":{"a":"b"}}}]}})",
       refused + "routing.rules[0].webhook"},
      // Files read.
      {"a certificate file",
       VlessWithStream(R"({"security":"tls","tlsSettings":{"certificates":[{"usage":)"
                       R"("encipherment","certificateFile":"C:/secret.crt"}]}})"),
       refused + "outbounds[0].streamSettings.tlsSettings.certificates[0].certificateFile"},
      {"a key file",
       VlessWithStream(
           R"({"security":"tls","tlsSettings":{"certificates":[{"keyFile":"/root/k.pem"}]}})"),
       refused + "outbounds[0].streamSettings.tlsSettings.certificates[0].keyFile"},
      {"a file name as certificate content",
       VlessWithStream(R"({"security":"tls","tlsSettings":{"certificates":[{"certificate":)"
                       R"(["C:/ProgramData/x.pem"]}]}})"),
       refused + "outbounds[0].streamSettings.tlsSettings.certificates[0].certificate"},
      // Redirects and chains to this machine.
      {"redirect to loopback",
       WithOutbounds(R"({"protocol":"freedom","settings":{"redirect":"127.0.0.1:8080"}})"),
       refused + "outbounds[0].settings.redirect"},
      {"redirect to a short loopback form",
       WithOutbounds(R"({"protocol":"freedom","settings":{"redirect":"127.1:8080"}})"),
       refused + "outbounds[0].settings.redirect"},
      {"redirect to IPv6 loopback",
       WithOutbounds(R"({"protocol":"freedom","settings":{"redirect":"[::1]:8080"}})"),
       refused + "outbounds[0].settings.redirect"},
      {"redirect to localhost",
       WithOutbounds(R"({"protocol":"freedom","settings":{"redirect":"LocalHost.:80"}})"),
       refused + "outbounds[0].settings.redirect"},
      {"redirect to the LAN",
       WithOutbounds(R"({"protocol":"freedom","settings":{"redirect":"192.168.1.1:80"}})"),
       refused + "outbounds[0].settings.redirect"},
      {"redirect keeping the address",
       WithOutbounds(R"({"protocol":"freedom","settings":{"redirect":":8080"}})"),
       refused + "outbounds[0].settings.redirect"},
      {"a dialer chain to an outbound not in the document",
       VlessWithStream(R"({"sockopt":{"dialerProxy":"elsewhere"}})"),
       refused + "outbounds[0].streamSettings.sockopt.dialerProxy"},
      {"a dialer chain to itself", VlessWithStream(R"({"sockopt":{"dialerProxy":"proxy"}})"),
       refused + "outbounds[0].streamSettings.sockopt.dialerProxy"},
      {"a dialer chain to a redirect to loopback",
       R"({"outbounds":[)" +
           Parse(VlessWithStream(R"({"sockopt":{"dialerProxy":"loop"}})"))
               .at("outbounds")[0]
               .dump() +
           R"(,{"tag":"loop","protocol":"freedom","settings":{"redirect":"127.0.0.1:22"}}]})",
       refused + "outbounds[1].settings.redirect"},
      {"a domain socket transport", VlessWithStream(R"({"network":"domainsocket"})"),
       refused + "outbounds[0].streamSettings.network"},
      {"domain socket settings",
       VlessWithStream(R"({"network":"tcp","dsSettings":{"path":"\\\\.\\pipe\\x"}})"),
       refused + "outbounds[0].streamSettings.dsSettings"},
      {"a loopback outbound",
       WithOutbounds(R"({"protocol":"loopback","settings":{"inboundTag":"socks"}})"),
       refused + "outbounds[0].protocol"},
      {"a SOCKS outbound to a local proxy",
       WithOutbounds(R"({"protocol":"socks","settings":{"servers":[{"address":"127.0.0.1",)"
                     R"("port":1080}]}})"),
       refused + "outbounds[0].protocol"},
      {"a DNS outbound rewritten to loopback",
       WithOutbounds(R"({"protocol":"dns","settings":{"address":"127.0.0.1"}})"),
       refused + "outbounds[0].settings.address"},
      {"no protocol", WithOutbounds(R"({"tag":"x"})"), refused + "outbounds[0].protocol"},
      {"a server on loopback",
       WithOutbounds(R"({"protocol":"trojan","settings":{"servers":[{"address":"127.0.0.1",)"
                     R"("port":22,"password":"p"}]}})"),
       refused + "outbounds[0].settings.servers[0].address"},
      {"a server on IPv4-mapped loopback",
       WithOutbounds(R"({"protocol":"vmess","settings":{"vnext":[{"address":"::ffff:127.0.0.1",)"
                     R"("port":22,"users":[]}]}})"),
       refused + "outbounds[0].settings.vnext[0].address"},
      {"a WireGuard peer on loopback",
       WithOutbounds(R"({"protocol":"wireguard","settings":{"peers":[{"endpoint":)"
                     R"("127.0.0.1:51820"}]}})"),
       refused + "outbounds[0].settings.peers[0].endpoint"},
      // DNS.
      {"a DNS host to loopback", R"({"dns":{"hosts":{"vpn.example.com":"127.0.0.1"}}})",
       refused + "dns.hosts{0}"},
      {"a DNS host to the LAN", R"({"dns":{"hosts":{"a":"x","b":["1.1.1.1","10.1.2.3"]}}})",
       refused + "dns.hosts{1}[1]"},
      {"a DNS host to a response code", R"({"dns":{"hosts":{"a.example":"#3"}}})",
       refused + "dns.hosts{0}"},
      {"a DNS server URL", R"({"dns":{"servers":["https://127.0.0.1/dns-query"]}})",
       refused + "dns.servers[0]"},
      {"a local DNS server", R"({"dns":{"servers":[{"address":"127.0.0.53"}]}})",
       refused + "dns.servers[0].address"},
      {"a DNS server by a name of this machine", R"({"dns":{"servers":["LocalHost."]}})",
       refused + "dns.servers[0]"},
      // Assets.
      {"an asset file in a rule", R"({"routing":{"rules":[{"domain":["ext:../../x.dat:t"]}]}})",
       asset + "routing.rules[0].domain[0]"},
      {"an asset file in capitals", R"({"routing":{"rules":[{"source":["  Ext-IP:x.dat:t"]}]}})",
       asset + "routing.rules[0].source[0]"},
      {"an asset file in DNS domains",
       R"({"dns":{"servers":[{"address":"1.1.1.1","domains":["ext-domain:x.dat:t"]}]}})",
       asset + "dns.servers[0].domains[0]"},
      {"an asset file as a DNS host", R"({"dns":{"hosts":{"ext:x.dat:t":"1.2.3.4"}}})",
       asset + "dns.hosts{0}"},
      {"an asset file in the sniffing exclusions",
       R"({"inbounds":[{"listen":"127.0.0.1","port":1,"protocol":"socks","sniffing":)"
       R"({"domainsExcluded":["ext:x.dat:t"]}}]})",
       asset + "inbounds[0].sniffing.domainsExcluded[0]"},
      {"an asset file as a server address",
       WithOutbounds(R"({"protocol":"trojan","settings":{"servers":[{"address":"ext:x.dat:t",)"
                     R"("port":1,"password":"p"}]}})"),
       refused + "outbounds[0].settings.servers[0].address"},
      {"a geosite name with a path", R"({"routing":{"rules":[{"domain":["geosite:../x"]}]}})",
       refused + "routing.rules[0].domain[0]"},
      {"a geoip name with a path", R"({"routing":{"rules":[{"ip":["GeoIP:C:\\x"]}]}})",
       refused + "routing.rules[0].ip[0]"},
      {"a geosite name going up", R"({"routing":{"rules":[{"domain":["geosite:a..b"]}]}})",
       refused + "routing.rules[0].domain[0]"},
      // The balancer's probe.
      {"a probe to loopback",
       R"({"burstObservatory":{"pingConfig":{"destination":"http://127.0.0.1:8080/"}}})",
       refused + "burstObservatory.pingConfig.destination"},
      {"a probe without a scheme",
       R"({"burstObservatory":{"pingConfig":{"destination":"www.example.com/generate_204"}}})",
       refused + "burstObservatory.pingConfig.destination"},
      {"a probe to a file", R"({"burstObservatory":{"pingConfig":{"destination":"file:///x"}}})",
       refused + "burstObservatory.pingConfig.destination"},
      {"a connectivity probe to the LAN",
       R"({"burstObservatory":{"pingConfig":{"connectivity":"http://192.168.1.1/"}}})",
       refused + "burstObservatory.pingConfig.connectivity"},
      // Inbounds.
      {"an inbound without listen", R"({"inbounds":[{"protocol":"socks","port":1080}]})",
       beyond + "inbounds[0].listen"},
      {"an inbound on the LAN address",
       R"({"inbounds":[{"listen":"192.168.1.20","port":1080,"protocol":"socks"}]})",
       beyond + "inbounds[0].listen"},
      {"an inbound on all IPv6 addresses",
       R"({"inbounds":[{"listen":"::","port":1080,"protocol":"socks"}]})",
       beyond + "inbounds[0].listen"},
      {"an inbound on a socket file",
       R"({"inbounds":[{"listen":"@orvanta","port":0,"protocol":"socks"}]})",
       beyond + "inbounds[0].listen"},
      {"an inbound that is not an object", R"({"inbounds":["socks"]})", beyond + "inbounds[0]"},
      {"a forwarder to a loopback service shared on the LAN",
       R"({"inbounds":[{"listen":"0.0.0.0","port":2222,"protocol":"dokodemo-door",)"
       R"("settings":{"address":"127.0.0.1","port":22}}]})",
       refused + "inbounds[0].settings.address"},
      {"a transparent-proxy inbound",
       R"({"inbounds":[{"listen":"127.0.0.1","port":1,"protocol":"tun"}]})",
       refused + "inbounds[0].protocol"},
      // Kinds.
      {"a port as a word",
       WithOutbounds(R"({"protocol":"trojan","settings":{"servers":[{)"
                     R"("address":"a.example","port":"https"}]}})"),
       refused + "outbounds[0].settings.servers[0].port"},
      {"outbounds not a list", R"({"outbounds":{"protocol":"freedom"}})", refused + "outbounds"},
      {"a header name with a line break",
       VlessWithStream(R"({"network":"ws","wsSettings":{"headers":{"A\nB":"c"}}})"),
       refused + "outbounds[0].streamSettings.wsSettings.headers{0}"},
      {"a text with a control character",
       VlessWithStream(R"({"network":"ws","wsSettings":{"path":"/a\u0000b"}})"),
       refused + "outbounds[0].streamSettings.wsSettings.path"},
  };
  // Uses EXPECT, so one wrong case doesn't hide the others, and the name tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(RefusalText(Parse(c.config)), c.refusal) << c.name;
}

// Members no client reads never reach the core, whatever they hold.
TEST(BuildCoreDocument, DropsUnknownMembers) {
  struct Case {
    const char* name;
    std::string config;
    std::string document;
  } cases[] = {
      {"top-level members",
       R"({"api":{"services":["HandlerService"]},"reverse":{"bridges":[{"tag":"b"}]},)"
       R"("log":{"access":"C:/a.log"},"observatory":{},"fakedns":[],"stats":{},"policy":{},)"
       R"("transport":{},"routing":{"rules":[]}})",
       R"({"routing":{"rules":[]}})"},
      {"an outbound's chaining and sending address",
       R"({"outbounds":[{"protocol":"freedom","tag":"d","sendThrough":"10.0.0.1",)"
       R"("proxySettings":{"tag":"x"},"targetStrategy":"UseIP"}]})",
       R"({"outbounds":[{"protocol":"freedom","tag":"d"}]})"},
      {"unsafe socket options",
       R"({"outbounds":[{"protocol":"freedom","streamSettings":{"sockopt":{"mark":438,)"
       R"("interface":"lo","customSockopt":[{"opt":"25","value":"lo"}],"tproxy":"redirect"}}}]})",
       R"({"outbounds":[{"protocol":"freedom","streamSettings":{"sockopt":{"mark":438}}}]})"},
      {"server-side REALITY fields and TLS extras",
       R"({"outbounds":[{"protocol":"freedom","streamSettings":{"security":"reality",)"
       R"("realitySettings":{"show":true,"dest":"127.0.0.1:443","privateKey":"k","xver":2,)"
       R"("serverName":"s.example"},"tlsSettings":{"echConfigList":"udp://127.0.0.1",)"
       R"("rejectUnknownSni":true}}}]})",
       R"({"outbounds":[{"protocol":"freedom","streamSettings":{"security":"reality",)"
       R"("realitySettings":{"serverName":"s.example"},"tlsSettings":{}}}]})"},
      {"transports not modelled",
       R"({"outbounds":[{"protocol":"freedom","streamSettings":{"network":"ws",)"
       R"("kcpSettings":{"seed":"x"},"quicSettings":{},"xhttpSettings":{"extra":)"
       R"({"downloadSettings":{"address":"127.0.0.1"}},"path":"/"}}}]})",
       R"({"outbounds":[{"protocol":"freedom","streamSettings":{"network":"ws",)"
       R"("xhttpSettings":{"path":"/"}}}]})"},
      {"WireGuard's kernel mode and a balancer's strategy settings",
       R"({"outbounds":[{"protocol":"wireguard","settings":{"kernelMode":true,)"
       R"("noKernelTun":false,"mtu":1280}}],"routing":{"rules":[{"outboundTag":"x",)"
       R"("attrs":{":method":"GET"},"localIP":["127.0.0.1"]}],"balancers":[{"tag":"b",)"
       R"("strategy":{"type":"leastLoad","settings":{"baselines":["1s"]}}}]}})",
       R"({"outbounds":[{"protocol":"wireguard","settings":{"noKernelTun":false,"mtu":1280}}],)"
       R"("routing":{"rules":[{"outboundTag":"x","attrs":{":method":"GET"},)"
       R"("localIP":["127.0.0.1"]}],"balancers":[{"tag":"b","strategy":{"type":"leastLoad"}}]}})"},
      {"DNS client address and inbound extras",
       R"({"dns":{"clientIp":"127.0.0.1","servers":["8.8.8.8"],"fakedns":{}},"inbounds":[)"
       R"({"listen":"127.0.0.1","port":1,"protocol":"dokodemo-door","settings":{"address":)"
       R"("8.8.8.8","followRedirect":true},"streamSettings":{"sockopt":{"tproxy":"tproxy"}},)"
       R"("allocate":{}}]})",
       R"({"inbounds":[{"listen":"127.0.0.1","port":1,"protocol":"dokodemo-door","settings":)"
       R"({"address":"8.8.8.8"}}],"dns":{"servers":["8.8.8.8"]}})"},
      {"nulls as absent", R"({"outbounds":null,"routing":{"rules":null},"dns":null})",
       R"({"routing":{}})"},
  };
  for (const auto& c : cases) {
    const host::CoreDocument built = host::BuildCoreDocument(Parse(c.config), true);
    // The message reads the refusal, which is present whenever this check fails; on success the
    // streamed part isn't evaluated.
    EXPECT_EQ(built.refusal, std::nullopt)
        << c.name << ": " << host::XrayFailureText(*built.refusal);
    // Compares dumped text, so the order of members counts. At the top level the order is the
    // builder's own: the DNS case gives "dns" before "inbounds" and expects "inbounds" first.
    // Further down the expected texts follow their input, such as "noKernelTun" before "mtu".
    EXPECT_EQ(built.document.dump(), c.document) << c.name;
  }
}

// Hosts only the Windows program judges (the application writes these members itself), each in
// a numeric spelling a resolver reads as this machine or its network.
TEST(BuildCoreDocument, HostsAreJudgedAsTheResolverReadsThem) {
  // HOST marks the spot each spelling is put into. The listen address and the ports are
  // acceptable, so a refusal can come only from the forwarder's target.
  const std::string forwarder =
      R"({"inbounds":[{"listen":"127.0.0.1","port":1,"protocol":"dokodemo-door","settings":)"
      R"({"address":"HOST","port":22}}]})";
  const std::string listen = R"({"inbounds":[{"listen":"HOST","port":1,"protocol":"socks"}]})";
  // The host stands between a scheme and a port with a path, so the check must first cut it out of
  // the URL; judging the whole text as a host name would let 0x7f000001 through.
  const std::string observatory =
      R"({"burstObservatory":{"subjectSelector":["proxy"],"pingConfig":)"
      R"({"destination":"http://HOST:8000/admin"}}})";
  const std::string connectivity =
      R"({"burstObservatory":{"pingConfig":{"connectivity":"https://HOST/"}}})";
  // Takes the text by value, so the template keeps its HOST for the next spelling.
  const auto with = [](std::string text, const std::string& name) {
    // Replaces the first HOST, four characters long; each template has exactly one. Without any,
    // find gives npos and replace throws std::out_of_range, so a broken template can't quietly
    // test nothing.
    text.replace(text.find("HOST"), 4, name);
    return text;
  };
  // Refers to the template strings above without copying them, so they must outlive the table.
  // "passing" is the counterpart that proves the rest of the template is acceptable.
  struct Case {
    const std::string& document;
    std::vector<const char*> refused;
    const char* passing;
  };
  const Case cases[] = {
      {forwarder, {"0x7f000001", "127.1", "0", "localhost", "a.LocalHost."}, "8.8.8.8"},
      {listen, {"127.1", "0x7f000001", "127.000.0.1", "0177.0.0.1", "localhost"}, "127.0.0.1"},
      {observatory,
       {"0x7f000001", "127.0.0.0x1", "0xa.1", "3232235521", "localhost."},
       "check.example"},
      {connectivity, {"0x7f.1", "0x0", "a.localhost", "0xc0a80001"}, "1.1.1.1"},
  };
  for (const Case& c : cases) {
    for (const char* name : c.refused) {
      const std::string text = with(c.document, name);
      // Asks only that there is a refusal, not which one; the control below ties it to the host,
      // as the two texts differ in nothing else.
      EXPECT_NE(host::CoreDocumentRefusal(Parse(text)), std::nullopt) << text;
    }
    const std::string text = with(c.document, c.passing);
    // Without this check a template refused for some other reason would make all the spellings
    // above pass the test for nothing.
    EXPECT_EQ(host::CoreDocumentRefusal(Parse(text)), std::nullopt) << text;
  }
}

// Mixes members the model has with ones it lacks, "unknown" among them, to show that the completed
// document is built up from the model and not made by removing known bad members from the input.
TEST(CompleteForTun, BuildsTheCoresDocumentFromTheModelOnly) {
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
  // The five members of the model come first, in the builder's order, and "log" is added after
  // them. The exact list also rules out leftovers such as "api" or "reverse".
  EXPECT_EQ(Members(completed), (std::vector<std::string>{"inbounds", "outbounds", "routing", "dns",
                                                          "burstObservatory", "log"}));
  // One inbound came from the configuration and the second is added by CompleteForTun. The
  // configuration's own must stay first and unchanged, as the next check shows.
  EXPECT_EQ(completed["inbounds"].size(), 2u);
  EXPECT_EQ(completed["inbounds"][0], config["inbounds"][0]);
  for (const char* kept : {"outbounds", "routing", "dns", "burstObservatory"})
    EXPECT_EQ(completed[kept], config[kept]) << kept;
  // The configuration's log, with its access file, is replaced and not merged: had the two been
  // joined, "access" would still show in this text.
  EXPECT_EQ(completed["log"].dump(), R"({"loglevel":"none"})");
  // A refused configuration leaves nothing of its own (the engine never gets this far).
  const auto refused = host::CompleteForTun(Parse(R"({"outbounds":[{"protocol":"loopback"}]})"),
                                            std::nullopt, std::nullopt, "");
  // CompleteForTun returns a plain document and doesn't report the refusal, so what remains is
  // what it adds itself: an inbound list and the log. The missing "outbounds" is the only trace,
  // which is why callers have to ask for the refusal beforehand.
  EXPECT_EQ(Members(refused), (std::vector<std::string>{"inbounds", "log"}));
}

// The result is optional text: a document when the configuration is acceptable, nullopt for a
// refusal and for input that can't be used at all. A caller can't tell those two apart from the
// result.
TEST(PingCoreDocument, KeepsTheOutboundSideAndRefusesTheRest) {
  EXPECT_EQ(
      host::PingCoreDocument(
          R"({"api":{"services":["HandlerService"]},"inbounds":[{"listen":"0.0.0.0","port":1}],)"
          R"("reverse":{},"outbounds":[{"protocol":"freedom"}],"routing":{"rules":[]},"log":{}})"),
      R"({"outbounds":[{"protocol":"freedom"}],"routing":{"rules":[]}})");
  // An empty object is a valid, empty document and must not be confused with the nullopt of a
  // refusal.
  EXPECT_EQ(host::PingCoreDocument("{}"), "{}");
  // The rules for asset files and redirects hold here as in the full build, although no reason
  // comes back with the nullopt.
  EXPECT_EQ(host::PingCoreDocument(R"({"routing":{"rules":[{"domain":["ext:x.dat:t"]}]}})"),
            std::nullopt);
  EXPECT_EQ(host::PingCoreDocument(
                R"({"outbounds":[{"protocol":"freedom","settings":{"redirect":"127.0.0.1:1"}}]})"),
            std::nullopt);
  // Valid JSON, but a list has no members to build a document from.
  EXPECT_EQ(host::PingCoreDocument("[]"), std::nullopt);
  // Text that isn't JSON also ends in nullopt; a parse exception that got out of PingCoreDocument
  // would fail this test.
  EXPECT_EQ(host::PingCoreDocument("{cfg}"), std::nullopt);
}

}  // namespace

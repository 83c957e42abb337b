/*
 * Checks an outbound's streamSettings and returns them rebuilt, with one table of fields and
 * checks for each transport and security layer. StreamSettings is the entry point: its table hands
 * each nested block to the matching function above it, and two names for the same transport share
 * one function. The socket options are built inside it because dialerProxy depends on the caller's
 * outbound tags. Certificates take the strictest path, where Pem inspects the content itself. A
 * failed check throws, so the caller gets a whole result or none.
 */
#include "host/xray/core_stream_settings.h"

#include <cctype>
#include <string_view>

#include "host/xray/core_model.h"

namespace host::core_model {
namespace {

// This limit applies twice in Pem: to each line of a list, and to the joined text.
constexpr std::size_t kPemMax = 65536;

// PEM content, as one text or its lines: never a file name.
XrayJson Pem(const XrayJson& value, const std::string& place) {
  // Both accepted forms are gathered into one text, so the size, prefix and character tests below
  // are written once. An empty list leaves it empty and is refused at the prefix test.
  std::string whole;
  if (value.is_string()) {
    whole = value.get<std::string>();
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      // Each entry must itself be a text within the limit; Item gives a refusal the index of the
      // bad line.
      whole += Text(value[i], Item(place, i), kPemMax).get<std::string>();
      // The added line ends count towards the total.
      whole += '\n';
    }
  } else {
    Refuse(place);
  }
  // This is the only bound on the single-text form, and the total bound for a list: two lines of
  // 40000 characters pass one by one but join to 80002 and are refused.
  if (whole.size() > kPemMax) Refuse(place);
  std::string_view text = whole;
  // Leading blanks are skipped in the view only, so that indented content still passes the prefix
  // test. The cast is needed because isspace is undefined for negative char values.
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. A file path fails here.
  if (text.rfind("-----BEGIN ", 0) != 0) Refuse(place);
  // Control characters other than line feed, carriage return and tab are refused, as is 0x7f.
  // Bytes of 0x80 and above pass.
  for (const char c : whole) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\n' && c != '\r' && c != '\t') || u == 0x7f) Refuse(place);
  }
  // The value goes back in the form it came, so a list stays a list and skipped blanks are kept;
  // the joined text served the tests only.
  return value;
}

// Both certificate and key go through Pem, so each must be inline content. The two file fields are
// named in the separate list, without a check.
XrayJson Certificate(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"usage", OneOf({"encipherment", "verify"})},
                 {"certificate", Pem},
                 {"key", Pem},
                 {"ocspStapling", Integer(0, 86400)},
                 {"oneTimeLoading", Bool}},
                {"certificateFile", "keyFile"});
}

XrayJson TlsSettings(const XrayJson& value, const std::string& place) {
  // One check serves both bounds, so the lowest and highest version accept the same four texts.
  const Check version = OneOf({"1.0", "1.1", "1.2", "1.3"});
  return Object(value, place,
                {{"serverName", TextUpTo(253)},
                 {"alpn", ListOf(TextUpTo(64))},
                 {"fingerprint", TextUpTo(64)},
                 {"allowInsecure", Bool},
                 {"disableSystemRoot", Bool},
                 {"enableSessionResumption", Bool},
                 {"minVersion", version},
                 {"maxVersion", version},
                 {"cipherSuites", TextUpTo(1024)},
                 {"curvePreferences", ListOf(TextUpTo(64))},
                 {"certificates", ListOf(Certificate)},
                 {"pinnedPeerCertificateChainSha256", ListOf(TextUpTo(128))}},
                {"masterKeyLog"});
}

XrayJson RealitySettings(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"serverName", TextUpTo(253)},
                 {"fingerprint", TextUpTo(64)},
                 {"publicKey", TextUpTo(128)},
                 {"password", TextUpTo(128)},
                 {"shortId", TextUpTo(32)},
                 {"spiderX", TextUpTo(1024)},
                 {"mldsa65Verify", TextUpTo(8192)}},
                {"masterKeyLog"});
}

// Header values: one text, or a list of texts.
const Check kHeaders = MapOf(HeaderName, TextOr(TextUpTo(4096), ListOf(TextUpTo(4096))));

XrayJson TcpSettings(const XrayJson& value, const std::string& place) {
  // An HTTP request header for disguised TCP: path is a list of texts here, unlike the single path
  // of the other transports.
  const Check request = [](const XrayJson& v, const std::string& at) -> XrayJson {
    return Object(v, at,
                  {{"version", TextUpTo(16)},
                   {"method", TextUpTo(16)},
                   {"path", ListOf(TextUpTo(2048))},
                   {"headers", kHeaders}});
  };
  // The request check is captured by value, so this check carries its own copy and does not depend
  // on the local above.
  const Check header = [request](const XrayJson& v, const std::string& at) -> XrayJson {
    return Object(v, at, {{"type", OneOf({"none", "http"})}, {"request", request}});
  };
  return Object(value, place, {{"header", header}});
}

XrayJson WsSettings(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"path", TextUpTo(2048)},
                 {"host", TextUpTo(253)},
                 {"headers", kHeaders},
                 {"heartbeatPeriod", Integer(0, 86400)}});
}

XrayJson GrpcSettings(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"serviceName", TextUpTo(1024)},
                 {"authority", TextUpTo(253)},
                 {"multiMode", Bool},
                 {"user_agent", TextUpTo(1024)},
                 {"idle_timeout", Integer(0, 86400)},
                 {"health_check_timeout", Integer(0, 86400)},
                 {"permit_without_stream", Bool},
                 {"initial_windows_size", Integer(0, 1 << 30)}});
}

// The host is a list here, while the ws and xhttp settings take a single text.
XrayJson HttpSettings(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"host", ListOf(TextUpTo(253))},
                 {"path", TextUpTo(2048)},
                 {"method", TextUpTo(16)},
                 {"headers", kHeaders},
                 {"read_idle_timeout", Integer(0, 86400)},
                 {"health_check_timeout", Integer(0, 86400)}});
}

XrayJson XhttpSettings(const XrayJson& value, const std::string& place) {
  return Object(value, place,
                {{"host", TextUpTo(253)},
                 {"path", TextUpTo(2048)},
                 {"mode", OneOf({"auto", "packet-up", "stream-up", "stream-one"})},
                 {"headers", kHeaders}});
}

// The values accepted for a socket's domainStrategy. They are matched exactly, including case, so
// "useip" is not among them.
const char* const kDomainStrategies[] = {"AsIs",      "UseIP",       "UseIPv4",    "UseIPv6",
                                         "UseIPv4v6", "UseIPv6v4",   "ForceIP",    "ForceIPv4",
                                         "ForceIPv6", "ForceIPv4v6", "ForceIPv6v4"};

XrayJson TcpFastOpen(const XrayJson& value, const std::string& place) {
  // Booleans are answered first because the number check below is for integers. True and false
  // stay booleans in the result.
  if (value.is_boolean()) return value.get<bool>();
  // Integer returns a check, which is called at once; the range includes -1 as well as 0 to 65535.
  return Integer(-1, 65535)(value, place);
}

}  // namespace

XrayJson StreamSettings(const XrayJson& value, const std::string& place,
                        const std::set<std::string>& outbound_tags, const std::string& own_tag) {
  // The tags are captured by reference, which holds because this check is used within the call
  // that owns them. It must not be stored beyond that.
  const Check dialer = [&outbound_tags, &own_tag](const XrayJson& v,
                                                  const std::string& at) -> XrayJson {
    // Tag runs first, so the text is known to be well formed before get_ref reads it.
    const XrayJson tag = Tag(v, at);
    const std::string& name = tag.get_ref<const std::string&>();
    // An outbound cannot dial through itself or through a tag that does not exist. With tags "a"
    // and "b" and own tag "a", "b" passes while "a" and "c" are refused.
    if (name == own_tag || !outbound_tags.count(name)) Refuse(at);
    return tag;
  };
  const Check strategy = [](const XrayJson& v, const std::string& at) -> XrayJson {
    if (v.is_string()) {
      for (const char* known : kDomainStrategies) {
        // One side is a std::string, so this compares the characters and not the pointers.
        if (v.get_ref<const std::string&>() == known) return v;
      }
    }
    Refuse(at);
  };
  // The capture by reference covers the two checks above, which live until the function returns.
  // The mark field accepts the full unsigned 32-bit range.
  const Check sockopt = [&](const XrayJson& v, const std::string& at) -> XrayJson {
    return Object(v, at,
                  {{"mark", Integer(0, 0xffffffffLL)},
                   {"tcpFastOpen", TcpFastOpen},
                   {"domainStrategy", strategy},
                   {"dialerProxy", dialer},
                   {"tcpKeepAliveInterval", Integer(0, 86400)},
                   {"tcpKeepAliveIdle", Integer(0, 86400)},
                   {"tcpNoDelay", Bool},
                   {"tcpMptcp", Bool}});
  };
  // Aliases share a check: raw with tcp, gun with grpc, splithttp with xhttp. A change to one of
  // those functions therefore changes both names.
  return Object(value, place,
                {{"network", OneOf({"tcp", "raw", "ws", "websocket", "grpc", "gun", "http", "h2",
                                    "xhttp", "splithttp"})},
                 {"security", OneOf({"none", "tls", "reality"})},
                 {"tlsSettings", TlsSettings},
                 {"realitySettings", RealitySettings},
                 {"tcpSettings", TcpSettings},
                 {"rawSettings", TcpSettings},
                 {"wsSettings", WsSettings},
                 {"grpcSettings", GrpcSettings},
                 {"gunSettings", GrpcSettings},
                 {"httpSettings", HttpSettings},
                 {"xhttpSettings", XhttpSettings},
                 {"splithttpSettings", XhttpSettings},
                 {"sockopt", sockopt}},
                {"dsSettings"});
}

}  // namespace host::core_model

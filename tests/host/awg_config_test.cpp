/*
 * Checks how an AWG envelope, a JSON text, becomes the tunnel's configuration text, and how the
 * small readers under it treat single fields. The helpers start from one valid envelope and patch
 * it, so a case states only what differs from it. Accepted envelopes are compared as whole texts
 * where the order of lines matters and by a single line where one value matters. Refused ones are
 * compared by their reason, and the output must stay as it was. The tests share no state, so they
 * can run in any order.
 */
#include "host/awg/awg_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::XrayJson;

// A full envelope; `data_patch` and `root_patch` are merged in (a null member is removed).
std::string Envelope(const std::string& data_patch = "{}", const std::string& root_patch = "{}") {
  XrayJson envelope = XrayJson::parse(R"({"protocol":"AWG","hostName":"root.example",
      "awg_config_data":{"client_priv_key":"PRIV","server_pub_key":"PUB",
      "client_ip":"10.8.0.2/32","port":51820}})");
  // This patch goes into the inner object and the next one into the root. A hostName given here
  // therefore stands beside the root's: {"hostName":"inner.example"} leaves root.example in place,
  // which is how the cases test which host wins.
  envelope["awg_config_data"].merge_patch(XrayJson::parse(data_patch));
  envelope.merge_patch(XrayJson::parse(root_patch));
  return envelope.dump();
}

// A refusal comes back as text in place of the config, so a failed comparison shows the reason at
// once.
std::string Build(const std::string& envelope, std::string* reason = nullptr) {
  std::string config, why;
  if (!host::BuildAwgConfig(envelope, &config, &why)) return "REJECTED: " + why;
  if (reason) *reason = why;
  return config;
}

// The line of the text that starts with `key = `, or "(none)".
std::string Line(const std::string& config, const std::string& key) {
  std::size_t start = 0;
  while (start < config.size()) {
    const auto end = config.find('\n', start);
    // On a last line without a line break, end is npos and end - start is far beyond the text;
    // substr then stops at the end of the text, and the check below leaves the loop.
    const std::string line = config.substr(start, end - start);
    // rfind from position 0 tests only the start of the line. The 3 skips " = ": for the key MTU,
    // "MTU = 1280" is cut at 3 + 3 = 6 and gives "1280". The value is not trimmed, so a blank kept
    // at its front is seen by the caller.
    if (line.rfind(key + " = ", 0) == 0) return line.substr(key.size() + 3);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "(none)";
}

// With no optional field given, MTU and AllowedIPs still appear with their defaults, while DNS,
// PresharedKey and PersistentKeepalive have no line at all. The host comes from the root because
// the data has none.
TEST(AwgConfig, MinimalEnvelopeGivesTheLinesInOrder) {
  EXPECT_EQ(Build(Envelope()),
            "[Interface]\n"
            "PrivateKey = PRIV\n"
            "Address = 10.8.0.2/32\n"
            "MTU = 1280\n"
            "\n"
            "[Peer]\n"
            "PublicKey = PUB\n"
            "AllowedIPs = 0.0.0.0/0\n"
            "Endpoint = root.example:51820\n");
}

TEST(AwgConfig, EveryOptionalKeyInItsPlace) {
  // The keys are given out of order on purpose: the lines must follow the builder's order, not the
  // envelope's. Jc is a number and Jmin a text, and both are written alike.
  const std::string data = R"({"hostName":"inner.example","mtu":1420,"psk_key":"PSK",
      "persistent_keep_alive":25,"allowed_ips":["10.0.0.0/8","::/0"],
      "I5":"i5","I1":"i1","H4":"4","H1":"1","S4":"s4","S1":"s1","Jmax":"50","Jmin":"10","Jc":4,
      "S2":"s2","S3":"s3","H2":"2","H3":"3","I2":"i2","I3":"i3","I4":"i4"})";
  EXPECT_EQ(Build(Envelope(data, R"({"dns1":"1.1.1.1","dns2":"8.8.8.8"})")),
            "[Interface]\n"
            "PrivateKey = PRIV\n"
            "Address = 10.8.0.2/32\n"
            "DNS = 1.1.1.1, 8.8.8.8\n"
            "MTU = 1420\n"
            "Jc = 4\nJmin = 10\nJmax = 50\nS1 = s1\nS2 = s2\nS3 = s3\nS4 = s4\n"
            "H1 = 1\nH2 = 2\nH3 = 3\nH4 = 4\nI1 = i1\nI2 = i2\nI3 = i3\nI4 = i4\nI5 = i5\n"
            "\n"
            "[Peer]\n"
            "PublicKey = PUB\n"
            "PresharedKey = PSK\n"
            "AllowedIPs = 10.0.0.0/8, ::/0\n"
            "Endpoint = inner.example:51820\n"
            "PersistentKeepalive = 25\n");
}

TEST(AwgConfig, FieldsAndDefaults) {
  struct Case {
    const char* name;
    std::string data_patch, root_patch;
    // The key of the config line, not of the JSON field: client_ip is checked through Address,
    // hostName and port through Endpoint. The expected "(none)" means that the line is left out.
    const char* key;
    const char* expected;
  } cases[] = {
      // Readers: texts, integers written as text, trimming at the ends only.
      {"key trimmed at both ends", R"({"client_priv_key":" \t\r\nK E Y\n "})", "{}", "PrivateKey",
       "K E Y"},
      {"integer key as text", R"({"client_priv_key":-42})", "{}", "PrivateKey", "-42"},
      {"large unsigned as text", R"({"client_priv_key":18446744073709551615})", "{}", "PrivateKey",
       "18446744073709551615"},
      {"first list item", R"({"client_ip":"10.8.0.2/32, fd00::2/128"})", "{}", "Address",
       "10.8.0.2/32"},
      {"first list item trimmed", R"({"client_ip":" \t10.8.0.9/32 \t,x"})", "{}", "Address",
       "10.8.0.9/32"},
      {"blank inner host falls back to root", R"({"hostName":"   "})", "{}", "Endpoint",
       "root.example:51820"},
      {"inner host wins", R"({"hostName":"inner.example"})", "{}", "Endpoint",
       "inner.example:51820"},
      {"integer host", R"({"hostName":7})", "{}", "Endpoint", "7:51820"},
      {"IPv6 host without brackets", R"({"hostName":"2001:db8::1"})", "{}", "Endpoint",
       "2001:db8::1:51820"},
      {"port as string", R"({"port":"443"})", "{}", "Endpoint", "root.example:443"},
      {"port with sign", R"({"port":"+443"})", "{}", "Endpoint", "root.example:443"},
      {"port bounds low", R"({"port":1})", "{}", "Endpoint", "root.example:1"},
      {"port bounds high", R"({"port":65535})", "{}", "Endpoint", "root.example:65535"},
      {"mtu absent", "{}", "{}", "MTU", "1280"},
      {"mtu null", R"({"mtu":null})", "{}", "MTU", "1280"},
      {"mtu fraction", R"({"mtu":1420.5})", "{}", "MTU", "1280"},
      {"mtu auto", R"({"mtu":"auto"})", "{}", "MTU", "1280"},
      {"mtu zero written", R"({"mtu":0})", "{}", "MTU", "0"},
      {"mtu text", R"({"mtu":" 1380 "})", "{}", "MTU", "1380"},
      {"mtu beyond 64 bits", R"({"mtu":"99999999999999999999"})", "{}", "MTU", "1280"},
      {"allowed_ips string", R"({"allowed_ips":"10.0.0.0/8"})", "{}", "AllowedIPs", "0.0.0.0/0"},
      {"allowed_ips empty", R"({"allowed_ips":[]})", "{}", "AllowedIPs", "0.0.0.0/0"},
      {"allowed_ips numbers", R"({"allowed_ips":[1,2]})", "{}", "AllowedIPs", "0.0.0.0/0"},
      {"allowed_ips skip empty", R"({"allowed_ips":["0.0.0.0/0","","::/0"]})", "{}", "AllowedIPs",
       "0.0.0.0/0, ::/0"},
      {"allowed_ips not trimmed", R"({"allowed_ips":[" 10.0.0.0/8"]})", "{}", "AllowedIPs",
       " 10.0.0.0/8"},
      {"only dns2", "{}", R"({"dns2":"9.9.9.9"})", "DNS", "9.9.9.9"},
      {"no dns", "{}", "{}", "DNS", "(none)"},
      {"blank dns1 absent", "{}", R"({"dns1":"  ","dns2":"9.9.9.9"})", "DNS", "9.9.9.9"},
      {"Jc integer", R"({"Jc":4})", "{}", "Jc", "4"},
      {"H1 digits text", R"({"H1":"1234567"})", "{}", "H1", "1234567"},
      {"S1 boolean left out", R"({"S1":true})", "{}", "S1", "(none)"},
      {"I1 float left out", R"({"I1":1.5})", "{}", "I1", "(none)"},
      {"keepalive zero", R"({"persistent_keep_alive":0})", "{}", "PersistentKeepalive", "(none)"},
      {"keepalive 25", R"({"persistent_keep_alive":25})", "{}", "PersistentKeepalive", "25"},
      {"keepalive text", R"({"persistent_keep_alive":"25"})", "{}", "PersistentKeepalive", "25"},
      {"psk", R"({"psk_key":"P"})", "{}", "PresharedKey", "P"},
      {"psk blank", R"({"psk_key":" "})", "{}", "PresharedKey", "(none)"},
  };
  for (const auto& c : cases) {
    const std::string config = Build(Envelope(c.data_patch, c.root_patch));
    EXPECT_EQ(Line(config, c.key), c.expected) << c.name << "\n" << config;
    // Also proves that the envelope was accepted. A refusal has no config lines, so Line would
    // give "(none)" for it and the cases that expect a missing line would pass by mistake.
    EXPECT_EQ(config.rfind("[Interface]\n", 0), 0u) << c.name;
  }
}

TEST(AwgConfig, Rejections) {
  struct Case {
    const char* name;
    std::string envelope;
    const char* reason;
  } cases[] = {
      {"not JSON", "{", "envelope is not a valid JSON object"},
      {"not an object", "[1]", "envelope is not a valid JSON object"},
      {"empty", "", "envelope is not a valid JSON object"},
      {"no data", R"({"protocol":"AWG"})", "envelope has no awg_config_data object"},
      {"data not object", R"({"awg_config_data":"x"})", "envelope has no awg_config_data object"},
      {"both keys missing: the private key first", R"({"awg_config_data":{}})",
       "awg_config_data.client_priv_key missing"},
      {"private key blank", Envelope(R"({"client_priv_key":" "})"),
       "awg_config_data.client_priv_key missing"},
      {"private key boolean", Envelope(R"({"client_priv_key":true})"),
       "awg_config_data.client_priv_key missing"},
      {"public key missing", Envelope(R"({"server_pub_key":null})"),
       "awg_config_data.server_pub_key missing"},
      {"client_ip missing", Envelope(R"({"client_ip":null})"), "awg_config_data.client_ip missing"},
      {"client_ip blank then comma", Envelope(R"({"client_ip":" ,10.8.0.2/32"})"),
       "awg_config_data.client_ip is empty"},
      {"no host anywhere", Envelope(R"({"hostName":" "})", R"({"hostName":null})"),
       "no endpoint host in awg_config_data or envelope"},
      {"port missing", Envelope(R"({"port":null})"),
       "awg_config_data.port missing or out of range"},
      {"port 0", Envelope(R"({"port":0})"), "awg_config_data.port missing or out of range"},
      {"port 65536", Envelope(R"({"port":65536})"), "awg_config_data.port missing or out of range"},
      {"port 443a", Envelope(R"({"port":"443a"})"), "awg_config_data.port missing or out of range"},
      {"port 443 udp", Envelope(R"({"port":"443 udp"})"),
       "awg_config_data.port missing or out of range"},
      {"port float", Envelope(R"({"port":51820.0})"),
       "awg_config_data.port missing or out of range"},
      {"port negative", Envelope(R"({"port":-1})"), "awg_config_data.port missing or out of range"},
      {"port double sign", Envelope(R"({"port":"+-1"})"),
       "awg_config_data.port missing or out of range"},
      // Values holding a line break would add directives.
      {"key with LF", Envelope(R"({"client_priv_key":"K\nPostUp = evil"})"),
       "awg_config_data.client_priv_key contains a line break"},
      {"public key with CR", Envelope(R"({"server_pub_key":"P\rX"})"),
       "awg_config_data.server_pub_key contains a line break"},
      {"obfuscation with NUL", Envelope(R"({"Jc":"4\u0000X"})"),
       "awg_config_data.Jc contains a line break"},
      {"address with LF", Envelope(R"({"client_ip":"10.8.0.2/32\nDNS = 6.6.6.6, 10.1.1.1"})"),
       "awg_config_data.client_ip contains a line break"},
      {"inner host with LF", Envelope(R"({"hostName":"h\nx"})"),
       "awg_config_data.hostName contains a line break"},
      {"root host with LF", Envelope(R"({"hostName":null})", R"({"hostName":"h\nx"})"),
       "hostName contains a line break"},
      {"dns with LF", Envelope("{}", R"({"dns1":"1.1.1.1\nx"})"), "dns1 contains a line break"},
      {"allowed ip with LF", Envelope(R"({"allowed_ips":["0.0.0.0/0\nx"]})"),
       "awg_config_data.allowed_ips contains a line break"},
      {"psk with LF", Envelope(R"({"psk_key":"a\nb"})"),
       "awg_config_data.psk_key contains a line break"},
      {"missing port wins over a line break", Envelope(R"({"port":null,"Jc":"a\nb"})"),
       "awg_config_data.port missing or out of range"},
  };
  for (const auto& c : cases) {
    // The output starts with a known text to show that a refusal writes nothing into it, not even
    // the lines that were valid.
    std::string config = "untouched", reason;
    EXPECT_FALSE(host::BuildAwgConfig(c.envelope, &config, &reason)) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
    EXPECT_EQ(config, "untouched") << c.name;
  }
}

TEST(AwgConfig, Readers) {
  // The numbers sit at the edges of 64 bits: u is the largest unsigned value, big is one above the
  // largest signed value and min is exactly the smallest signed one.
  const XrayJson object = XrayJson::parse(
      R"({"s":" a b ","i":-7,"u":18446744073709551615,"f":1.0,"b":true,"n":null,"a":[1],
          "o":{},"e":"","big":"9223372036854775808","min":"-9223372036854775808"})");
  EXPECT_EQ(host::JsonFieldText(object, "s"), "a b");
  EXPECT_EQ(host::JsonFieldText(object, "i"), "-7");
  EXPECT_EQ(host::JsonFieldText(object, "u"), "18446744073709551615");
  // An empty text counts as absent, and so does 1.0, although its value is whole: only texts and
  // integers are read. This is why the port 51820.0 is refused above.
  for (const char* absent : {"f", "b", "n", "a", "o", "e", "missing"})
    EXPECT_FALSE(host::JsonFieldText(object, absent)) << absent;
  EXPECT_FALSE(host::JsonFieldText(XrayJson::parse("[1]"), "s")) << "not an object";
  EXPECT_EQ(host::JsonFieldInteger(object, "i"), -7);
  EXPECT_FALSE(host::JsonFieldInteger(object, "u")) << "beyond signed 64 bits";
  // A number given as text has the same range as a plain one: big does not fit and reads as
  // absent, neither wrapped nor cut to the limit.
  EXPECT_FALSE(host::JsonFieldInteger(object, "big"));
  EXPECT_EQ(host::JsonFieldInteger(object, "min"), INT64_MIN);
  EXPECT_EQ(host::FirstListItem(" a ,b"), "a");
  EXPECT_EQ(host::FirstListItem("\t \t"), "");
  EXPECT_EQ(host::FirstListItem("solo"), "solo");
}

}  // namespace

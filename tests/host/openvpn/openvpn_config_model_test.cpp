#include "host/openvpn/openvpn_config_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/host/openvpn/openvpn_config_samples.h"

namespace {

using namespace host_test;

// Nothing when the configuration is taken, else the engine's failure text.
std::optional<std::string> Refusal(const std::string& text) {
  host::OpenVpnConfig config;
  const auto refused = host::ParseOpenVpnConfig(text, &config);
  if (!refused) return std::nullopt;
  return host::OpenVpnFailureText(*refused);
}

std::string Directive(const std::string& name) {
  return "openvpn config directive '" + name + "' is not allowed";
}

std::string ModelLine(const std::string& what) { return "openvpn config line " + what; }

struct ModelCase {
  std::string config;
  std::optional<std::string> refused;
};

void ExpectRefusals(const std::vector<ModelCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(Refusal(c.config), c.refused) << c.config;
  }
}

TEST(OpenVpnConfigModelTest, TakesOnlyTheClientDirectivesAConnectionNeeds) {
  ExpectRefusals({
      {"client\ndev tun\nremote 1.2.3.4 1194\nverb 3\n", std::nullopt},
      {"client\r\nauth-user-pass\r\ncipher AES-256-GCM\r\n", std::nullopt},
      {"up /tmp/run.sh\n", Directive("up")},
      {"  down\t/tmp/run.sh", Directive("down")},
      {"route-up x\n", Directive("route-up")},
      {"route-pre-down x\n", Directive("route-pre-down")},
      {"ipchange x\n", Directive("ipchange")},
      {"tls-verify x\n", Directive("tls-verify")},
      {"auth-user-pass-verify x via-env\n", Directive("auth-user-pass-verify")},
      {"client-connect x\n", Directive("client-connect")},
      {"client-disconnect x\n", Directive("client-disconnect")},
      {"learn-address x\n", Directive("learn-address")},
      {"plugin evil.dll\n", Directive("plugin")},
      {"script-security 3\n", Directive("script-security")},
      {"status C:\\\\Windows\\\\x\n", Directive("status")},
      {"writepid x\n", Directive("writepid")},
      {"log C:\\\\x\n", Directive("log")},
      {"log-append C:\\\\x\n", Directive("log-append")},
      {"management 0.0.0.0 7505\n", Directive("management")},
      {"--up x\n", Directive("up")},
      {"\"up\" x\n", Directive("up")},
      {"u\\\\p x\n", Directive("u\\p")},
      {"'plugin' x\n", Directive("plugin")},
      {"# up x\n; down y\n", std::nullopt},
      {"route 10.0.0.0 255.0.0.0\nupx y\n", Directive("upx")},
      {"user nobody\n", Directive("user")},
      {"verb 3\nstatus-version 2\n", Directive("status-version")},
      // Files written, read and sent out, libraries loaded, other configurations read.
      {"replay-persist C:\\\\x\n", Directive("replay-persist")},
      {"config b.conf\n", Directive("config")},
      {"--config b.conf\n", Directive("config")},
      {"pkcs11-providers C:\\\\evil.dll\n", Directive("pkcs11-providers")},
      {"providers legacy default\n", Directive("providers")},
      {"engine dynamic\n", Directive("engine")},
      {"auth-user-pass C:\\\\secret.txt\n", Directive("auth-user-pass")},
      {"http-proxy proxy 8080 C:\\\\auth.txt basic\n", Directive("http-proxy")},
      {"tmp-dir C:\\\\x\n", Directive("tmp-dir")},
      {"cd C:\\\\x\n", Directive("cd")},
      {"setenv opt status x\n", Directive("setenv")},
      {"ca C:\\\\ca.crt\n", Directive("ca")},
      {"tls-auth ta.key 1\n", Directive("tls-auth")},
      {"<status>\nx\n</status>\n", Directive("status")},
      {"<pkcs11-providers>\nx\n</pkcs11-providers>\n", Directive("pkcs11-providers")},
      {"<up>\n#!/bin/sh\n</up>\n", Directive("up")},
      {"Client\n", Directive("Client")},
      {"remote a 1\nmanagement", Directive("management")},
      {"<connection>\nremote a 1\nup x\n</connection>\n", Directive("up")},
      {"<ca>\n" + kPemCertificate + "</ca>\nup x\n", Directive("up")},
      // A closing tag where no block is open.
      {"</ca>\n", Directive("/ca")},
      {"<connection>\nremote a 1\n</connection>\n</connection>\n", Directive("/connection")},
      // What a connection needs: the inline keys and certificates come as data.
      {"client\ndev tun\nproto udp\nremote a.example 1194 udp\nresolv-retry infinite\nnobind\n"
       "persist-key\npersist-tun\nremote-cert-tls server\nauth SHA256\ndata-ciphers "
       "AES-256-GCM\nkey-direction 1\nverb 3\nredirect-gateway def1\nblock-outside-dns\n" +
           Block("ca", kPemCertificate) + Block("cert", kPemCertificate) +
           Block("key", kPemPrivateKey) + Block("tls-auth", kStaticKey) +
           Block("tls-crypt", "config x\n" + kStaticKey) + Block("tls-crypt-v2", kTlsCryptV2Key) +
           Block("extra-certs", kPemCertificate) +
           "<auth-user-pass>\nuser\npass\n</auth-user-pass>\n",
       std::nullopt},
      {"<ca>\nup this is certificate data\n" + kPemCertificate + "</ca>\n", std::nullopt},
  });
}

// The elevated openvpn is a client that never listens: no local port or address, and a protocol
// only in its client form, at the top and in a <connection>. "port" stays: the engine's own
// "nobind" keeps it from binding.
TEST(OpenVpnConfigModelTest, RefusesWhatWouldMakeOpenVpnListen) {
  ExpectRefusals({
      {"lport 3389\n", Directive("lport")},
      {"--lport 0\n", Directive("lport")},
      {"bind\n", Directive("bind")},
      {"bind ipv6only\n", Directive("bind")},
      {"local 0.0.0.0\n", Directive("local")},
      {"proto tcp-server\n", Directive("proto tcp-server")},
      {"proto tcp4-server\n", Directive("proto tcp4-server")},
      {"proto tcp6-server\n", Directive("proto tcp6-server")},
      {"proto TCP-Server\n", Directive("proto TCP-Server")},
      {"proto 'tcp-server'\n", Directive("proto tcp-server")},
      {"remote 10.0.0.1 1194 tcp-server\n", Directive("remote 10.0.0.1 1194 tcp-server")},
      {"<connection>\nremote a 1\nproto tcp-server\n</connection>\n",
       Directive("proto tcp-server")},
      {"<connection>\nremote a 1\nlport 3390\n</connection>\n", Directive("lport")},
      {"server 10.8.0.0 255.255.255.0\n", Directive("server")},
      {"mode server\n", Directive("mode")},
      {"tls-server\n", Directive("tls-server")},
      {"port-share 127.0.0.1 443\n", Directive("port-share")},
      {"proto udp\nproto udp4\nproto udp6\nproto tcp\nproto tcp4\nproto tcp6\n"
       "proto tcp-client\nproto tcp4-client\nproto tcp6-client\nproto TCP-CLIENT\n",
       std::nullopt},
      {"remote a 1\nremote a 1 udp\nremote a 1 tcp-client\nport 1194\nrport 1194\nnobind\n",
       std::nullopt},
  });
}

// The forms in which openvpn reads a line differently from a reader that looks only at whole
// lines: each is refused.
TEST(OpenVpnConfigModelTest, RefusesWhatOpenVpnWouldReadDifferently) {
  const std::string ca = kPemCertificate;
  const std::string smuggled =
      "<ca>\n" + ca + "</ca>#\nproviders C:\\\\x.dll\n<key>\n" + kPemPrivateKey + "</ca>\n</key>\n";
  ExpectRefusals({
      {smuggled, ModelLine("6 has text after </ca>")},
      {"<ca>\n" + ca + "</ca> plugin x\n", ModelLine("6 has text after </ca>")},
      {"<ca>\n" + ca + "  </ca>\t\r\n", std::nullopt},
      {"<key>\n" + kPemPrivateKey + "\v</key>x\n", ModelLine("5 has text after </key>")},
      {"<connection>\nremote a 1\n</connection>#\nplugin x\n</connection>\n",
       ModelLine("3 has text after </connection>")},
      // Nested and foreign tags.
      {"<ca>\n<key>\n</key>\n</ca>\n", ModelLine("2 has a tag inside <ca>")},
      {"<ca>\n" + ca + "</cert>\n</ca>\n", ModelLine("6 has a tag inside <ca>")},
      {"<connection>\n<ca>\n" + ca + "</ca>\n</connection>\n",
       ModelLine("2 opens a block inside <connection>")},
      {"<connection>\nremote a 1\n</ca>\n</connection>\n",
       ModelLine("3 opens a block inside <connection>")},
      {"<ca>\n" + ca, ModelLine("1 opens <ca>, which is never closed")},
      {"client\n<connection>\nremote a 1\n",
       ModelLine("2 opens <connection>, which is never closed")},
      // NUL bytes and lines openvpn reads in pieces.
      {std::string("verb 3\0plugin x\n", 16), ModelLine("1 holds a NUL byte")},
      {std::string("<ca>\n\0</ca>\n", 12), ModelLine("2 holds a NUL byte")},
      {"# " + std::string(252, 'x') + "\nverb 3\n", std::nullopt},
      {"# " + std::string(253, 'x') + "plugin x\n",
       ModelLine("1 is longer than openvpn reads at once (254 bytes)")},
      {"verb 3\n#" + std::string(254, ' ') + "\n",
       ModelLine("2 is longer than openvpn reads at once (254 bytes)")},
      {"<ca>\n" + std::string(260, 'A') + "\n" + ca + "</ca>\n",
       ModelLine("2 is longer than openvpn reads at once (254 bytes)")},
      // Words openvpn refuses, drops or could read otherwise.
      {"verify-x509-name \"abc\n", ModelLine("1 has a quotation or backslash openvpn refuses")},
      {"verify-x509-name 'abc\n", ModelLine("1 has a quotation or backslash openvpn refuses")},
      {"verify-x509-name a\\b\n", ModelLine("1 has a quotation or backslash openvpn refuses")},
      {"verify-x509-name abc\\\n", ModelLine("1 has a quotation or backslash openvpn refuses")},
      {"auth-user-pass \"\"\n", ModelLine("1 has a word that is empty or not printable ASCII")},
      {"\"\"\n", ModelLine("1 has a word that is empty or not printable ASCII")},
      {"verify-x509-name caf\xC3\xA9\n",
       ModelLine("1 has a word that is empty or not printable ASCII")},
      {"verify-x509-name \"a\x01\"\n",
       ModelLine("1 has a word that is empty or not printable ASCII")},
      {"\xEF\xBB\xBF"
       "client\n",
       ModelLine("1 has a word that is empty or not printable ASCII")},
      {"redirect-gateway a b c d e f g h i j k l m n o p\n", ModelLine("1 has more than 16 words")},
      {"redirect-gateway a b c d e f g h i j k l m n o\n", std::nullopt},
      // 200 backslashes read whole, written back as 400.
      {"verify-x509-name '" + std::string(200, '\\') + "'\n",
       ModelLine("1 is too long to write back")},
  });
}

TEST(OpenVpnConfigModelTest, KeyBlocksHoldOnlyTheirPemObjects) {
  const std::string key_as_cert = "-----BEGIN PRIVATE KEY-----\nMIGH\n-----END PRIVATE KEY-----\n";
  std::string short_static = kStaticKey;
  short_static.erase(short_static.find('\n') + 1, 33);
  ExpectRefusals({
      {Block("ca", "just text\n"), ModelLine("3 ends <ca> without PEM data")},
      {Block("ca", ""), ModelLine("2 ends <ca> without PEM data")},
      {Block("cert", key_as_cert), ModelLine("2 begins a PEM object <cert> does not take")},
      {Block("key", kPemCertificate), ModelLine("2 begins a PEM object <key> does not take")},
      {Block("tls-auth", kPemCertificate),
       ModelLine("2 begins a PEM object <tls-auth> does not take")},
      {Block("tls-crypt-v2", kStaticKey),
       ModelLine("2 begins a PEM object <tls-crypt-v2> does not take")},
      {Block("ca", "-----END CERTIFICATE-----\n"), ModelLine("2 is not PEM data")},
      {Block("ca", "-----BEGIN CERTIFICATE-----\nMIIB\n"),
       ModelLine("2 begins a PEM object that has no END line")},
      {Block("key",
             "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nMIIB\n"
             "-----END RSA PRIVATE KEY-----\n"),
       ModelLine("3 is not PEM data")},
      {Block("ca", "-----BEGIN CERTIFICATE-----\nMII\n-----END CERTIFICATE-----\n"),
       ModelLine("2 begins a PEM object that does not decode")},
      {Block("ca", "-----BEGIN CERTIFICATE-----\nMI=B\n-----END CERTIFICATE-----\n"),
       ModelLine("2 begins a PEM object that does not decode")},
      {Block("ca", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n"),
       ModelLine("2 begins a PEM object that does not decode")},
      {Block("tls-auth", short_static), ModelLine("2 begins a PEM object that does not decode")},
      {Block("tls-auth", kStaticKey + kStaticKey),
       ModelLine("38 ends <tls-auth> with more than one key")},
      {Block("ca", kPemCertificate + kPemCertificate), std::nullopt},
      {Block("key",
             "-----BEGIN EC PARAMETERS-----\nBggqhkjOPQMBBw==\n-----END EC PARAMETERS-----\n"
             "-----BEGIN EC PRIVATE KEY-----\nMHcCAQEE\n-----END EC PRIVATE KEY-----\n"),
       std::nullopt},
      {"<auth-user-pass>\nuser\n</auth-user-pass>\n", std::nullopt},
      {"<auth-user-pass>\n</auth-user-pass>\n",
       ModelLine("2 ends <auth-user-pass> without a user name and password")},
      {"<auth-user-pass>\na\nb\nc\n</auth-user-pass>\n",
       ModelLine("5 ends <auth-user-pass> without a user name and password")},
      {"<auth-user-pass>\na\nb\n\n c\n</auth-user-pass>\n",
       ModelLine("6 ends <auth-user-pass> without a user name and password")},
      {"<auth-user-pass>\n\nuser\n</auth-user-pass>\n",
       ModelLine("4 ends <auth-user-pass> without a user name and password")},
      {"<auth-user-pass>\n\n</auth-user-pass>\n",
       ModelLine("3 ends <auth-user-pass> without a user name and password")},
      // Any bytes openvpn carries as they are (UTF-8 too), byte for byte; not the control
      // characters it drops.
      {"<auth-user-pass>\nuser\npass\x7F\n</auth-user-pass>\n",
       ModelLine("3 has a control character openvpn would drop")},
      {"<auth-user-pass>\nuser\n pass\v\n</auth-user-pass>\n",
       ModelLine("3 has a control character openvpn would drop")},
      {"<auth-user-pass>\nus\x01er\npass\n</auth-user-pass>\n",
       ModelLine("2 has a control character openvpn would drop")},
      {"<auth-user-pass>\n user\n pass \n</auth-user-pass>\n", std::nullopt},
      {"<auth-user-pass>\n user\n\tpass \n</auth-user-pass>\n",
       ModelLine("3 has a control character openvpn would drop")},
      {"<auth-user-pass>\nus\xC3\xA9r\np\xC3\xA4ss \xE5\xAF\x86\xE7\xA0\x81\n</auth-user-pass>\n",
       std::nullopt},
      {"<auth-user-pass>\nuser\npa\rss\n</auth-user-pass>\n",
       ModelLine("3 has a control character openvpn would drop")},
      {"<auth-user-pass>\nuser\npass\r\r\n</auth-user-pass>\n",
       ModelLine("3 has a control character openvpn would drop")},
      {std::string("<auth-user-pass>\nuser\npa\0ss\n</auth-user-pass>\n", 46),
       ModelLine("3 holds a NUL byte")},
  });
}

// The model holds each entry in the server's order; connection blocks keep their directives.
TEST(OpenVpnConfigModelTest, ReadsWholeConnectionBlocksInOrder) {
  host::OpenVpnConfig config;
  ASSERT_FALSE(host::ParseOpenVpnConfig(
      "client\n<connection>\nremote a.example 1194 udp\n  nobind # here\n</connection>\n"
      " \"<connection>\"\n--remote b.example 443 tcp\n</connection>\n" +
          Block("ca", "listing\n" + kPemCertificate) + "verify-x509-name 'CN=a \"b\"' name\n",
      &config));
  ASSERT_EQ(config.entries.size(), 5u);
  EXPECT_EQ(std::get<host::OpenVpnDirective>(config.entries[0]),
            (host::OpenVpnDirective{"client", {}}));
  const auto& first = std::get<host::OpenVpnConnectionBlock>(config.entries[1]);
  ASSERT_EQ(first.directives.size(), 2u);
  EXPECT_EQ(first.directives[0], (host::OpenVpnDirective{"remote", {"a.example", "1194", "udp"}}));
  EXPECT_EQ(first.directives[1], (host::OpenVpnDirective{"nobind", {}}));
  const auto& second = std::get<host::OpenVpnConnectionBlock>(config.entries[2]);
  ASSERT_EQ(second.directives.size(), 1u);
  EXPECT_EQ(second.directives[0], (host::OpenVpnDirective{"remote", {"b.example", "443", "tcp"}}));
  const auto& ca = std::get<host::OpenVpnKeyBlock>(config.entries[3]);
  EXPECT_EQ(ca.tag, "ca");
  ASSERT_EQ(ca.objects.size(), 1u);
  EXPECT_EQ(ca.objects[0].label, "CERTIFICATE");
  EXPECT_EQ(ca.objects[0].bytes.str().size(), 53u);
  EXPECT_EQ(std::get<host::OpenVpnDirective>(config.entries[4]),
            (host::OpenVpnDirective{"verify-x509-name", {"CN=a \"b\"", "name"}}));
}

}  // namespace

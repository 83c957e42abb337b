#include "host/openvpn/openvpn_config_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/openvpn/openvpn_config_samples.h"

namespace {

using namespace host_test;

// The server's text, and what openvpn.exe is given for it: the same configuration, written
// afresh, which reads back as the same model.
TEST(OpenVpnConfigWriterTest, WritesTheModelAfreshAndReadsItBackUnchanged) {
  std::string wide_body = kPemCertificate;  // the same bytes in lines of 76 characters
  wide_body.replace(wide_body.find("MIIB"), 74,
                    "MIIBszCCAVmgAwIBAgIUQ2VydGlmaWNhdGUgYm9keSBmb3IgdGVzdHMwCgYIKoZIzj0EAwI=\n");
  std::string upper_static = kStaticKey;
  const std::size_t body = upper_static.find('\n'), body_end = upper_static.rfind("-----END");
  for (std::size_t i = body; i < body_end; ++i) {
    char& c = upper_static[i];
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  upper_static.replace(0, 0, "#\n# 2048 bit OpenVPN static key\n#\n");
  struct Case {
    std::string server;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"client\ndev tun\nremote 127.0.0.1 1195 udp\nverb 3\n",
       "client\ndev tun\nremote 127.0.0.1 1195 udp\nverb 3\n"},
      {"  --verb   3 # three\r\n\n; none\n#x\n\tnobind", "verb 3\nnobind\n"},
      {"verify-x509-name \"CN=my server\" name\n", "verify-x509-name \"CN=my server\" name\n"},
      {"pull-filter ignore 'route \"x\"'\n", "pull-filter ignore \"route \\\"x\\\"\"\n"},
      {"verify-x509-name a\\\\b\n", "verify-x509-name \"a\\\\b\"\n"},
      {"verify-x509-name \"#x\" ';y'\n", "verify-x509-name \"#x\" \";y\"\n"},
      {"verify-x509-name \"<ca>\"\n", "verify-x509-name \"<ca>\"\n"},
      {"dhcp-option DNS 1.1.1.1\n", "dhcp-option DNS 1.1.1.1\n"},
      // A quotation mark after a backslash is a plain character, and so is an escaped blank.
      {"verify-x509-name \\\"a\\ b\n", "verify-x509-name \"\\\"a b\"\n"},
      {Block("ca", "Certificate:\n    Data: x\n" + wide_body + "\n"), Block("ca", kPemCertificate)},
      {Block("tls-auth", upper_static) + "key-direction 1\n",
       Block("tls-auth", kStaticKey) + "key-direction 1\n"},
      {Block("tls-crypt-v2", kTlsCryptV2Key), Block("tls-crypt-v2", kTlsCryptV2Key)},
      {"<connection>\n remote a 1194\n\n</connection>\n<connection>\nremote b 443 tcp\n"
       "</connection>\n",
       "<connection>\nremote a 1194\n</connection>\n<connection>\nremote b 443 tcp\n"
       "</connection>\n"},
      // Credentials byte for byte: blanks at either end and inside stay, blank lines keep their
      // place, only the line's end goes; openvpn reads nothing after the second line.
      {"<auth-user-pass>\n us\xC3\xA9r \r\n  p@ss \xE5\xAF\x86 word  \n</auth-user-pass>\n",
       "<auth-user-pass>\n us\xC3\xA9r \n  p@ss \xE5\xAF\x86 word  \n</auth-user-pass>\n"},
      {"<auth-user-pass>\r\nuser\r\n \r\n  </auth-user-pass>\r\n",
       "<auth-user-pass>\nuser\n \n</auth-user-pass>\n"},
      {"<auth-user-pass>\nuser\n\n</auth-user-pass>\n",
       "<auth-user-pass>\nuser\n\n</auth-user-pass>\n"},
      {"<auth-user-pass>\nuser\npass\n\n \t\n</auth-user-pass>\n",
       "<auth-user-pass>\nuser\npass\n</auth-user-pass>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    host::OpenVpnConfig config;
    const auto refused = host::ParseOpenVpnConfig(c.server, &config);
    ASSERT_FALSE(refused) << host::OpenVpnFailureText(*refused);
    const host::WipedText written = host::WriteOpenVpnConfig(config);
    EXPECT_EQ(written.str(), c.written);
    host::OpenVpnConfig again;
    ASSERT_FALSE(host::ParseOpenVpnConfig(written.str(), &again));
    EXPECT_TRUE(again == config);
  }
}

}  // namespace

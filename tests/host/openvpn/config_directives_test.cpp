/*
 * Checks which directive, if any, makes an OpenVPN configuration unacceptable. Each row pairs a
 * configuration with the name that must be reported, or with nothing when the configuration is
 * allowed. The check works from a list of allowed directives, which is why a made-up name such as
 * "upx" is refused as surely as "plugin".
 */
#include "host/openvpn/config_directives.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(RefusedOpenVpnDirectiveTest, AllowsOnlyTheClientDirectivesAConnectionNeeds) {
  // Names are compared after being read as OpenVPN reads them: --up, "up" in quotes and u\p all
  // count as up. Case matters, so "Client" is refused. Arguments can decide as well:
  // auth-user-pass is allowed alone or as an inline block but refused with a file name, even an
  // empty one. The body of an inline block such as <ca> is data and may hold a line starting with
  // "up", while the body of <connection> is checked like the rest.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"client\ndev tun\nremote 1.2.3.4 1194\nverb 3\n", std::nullopt},
      {"client\r\nauth-user-pass\r\ncipher AES-256-GCM\r\n", std::nullopt},
      {"up /tmp/run.sh\n", "up"},
      {"  down\t/tmp/run.sh", "down"},
      {"route-up x\n", "route-up"},
      {"route-pre-down x\n", "route-pre-down"},
      {"ipchange x\n", "ipchange"},
      {"tls-verify x\n", "tls-verify"},
      {"auth-user-pass-verify x via-env\n", "auth-user-pass-verify"},
      {"client-connect x\n", "client-connect"},
      {"client-disconnect x\n", "client-disconnect"},
      {"learn-address x\n", "learn-address"},
      {"plugin evil.dll\n", "plugin"},
      {"script-security 3\n", "script-security"},
      {"status C:\\\\Windows\\\\x\n", "status"},
      {"writepid x\n", "writepid"},
      {"log C:\\\\x\n", "log"},
      {"log-append C:\\\\x\n", "log-append"},
      {"management 0.0.0.0 7505\n", "management"},
      {"--up x\n", "up"},
      {"\"up\" x\n", "up"},
      {"u\\p x\n", "up"},
      {"'plugin' x\n", "plugin"},
      {"# up x\n; down y\n", std::nullopt},
      {"route 10.0.0.0 255.0.0.0\nupx y\n", "upx"},
      {"user nobody\n", "user"},
      {"verb 3\nstatus-version 2\n", "status-version"},
      // Files written, read and sent out, libraries loaded, other configurations read.
      {"replay-persist C:\\\\x\n", "replay-persist"},
      {"config b.conf\n", "config"},
      {"--config b.conf\n", "config"},
      {"pkcs11-providers C:\\\\evil.dll\n", "pkcs11-providers"},
      {"providers legacy default\n", "providers"},
      {"engine dynamic\n", "engine"},
      {"auth-user-pass C:\\\\secret.txt\n", "auth-user-pass"},
      {"auth-user-pass \"\"\n", "auth-user-pass"},
      {"http-proxy proxy 8080 C:\\\\auth.txt basic\n", "http-proxy"},
      {"tmp-dir C:\\\\x\n", "tmp-dir"},
      {"cd C:\\\\x\n", "cd"},
      {"setenv opt status x\n", "setenv"},
      {"ca C:\\\\ca.crt\n", "ca"},
      {"tls-auth ta.key 1\n", "tls-auth"},
      {"<status>\nx\n</status>\n", "status"},
      {"<pkcs11-providers>\nx\n</pkcs11-providers>\n", "pkcs11-providers"},
      {"Client\n", "Client"},
      {"\"\"\n", ""},
      // What a connection needs: the inline keys and certificates come as data.
      {"client\ndev tun\nproto udp\nremote a.example 1194 udp\nresolv-retry infinite\nnobind\n"
       "persist-key\npersist-tun\nremote-cert-tls server\nauth SHA256\ndata-ciphers "
       "AES-256-GCM\nkey-direction 1\nverb 3\nredirect-gateway def1\nblock-outside-dns\n"
       "<ca>\nx\n</ca>\n<cert>\nx\n</cert>\n<key>\nx\n</key>\n<tls-auth>\nx\n</tls-auth>\n"
       "<tls-crypt>\nconfig x\n</tls-crypt>\n<auth-user-pass>\nuser\npass\n</auth-user-pass>\n",
       std::nullopt},
      {"<ca>\nup this is certificate data\n</ca>\n", std::nullopt},
      {"<ca>\n</ca>\nup x\n", "up"},
      {"<connection>\nremote a 1\nup x\n</connection>\n", "up"},
      {"<up>\n#!/bin/sh\n</up>\n", "up"},
      {"remote a 1\nmanagement", "management"},
  };
  for (const auto& [config, refused] : cases) {
    // Compares the whole optional, so that a refused directive with an empty name, as in the ""
    // row, is not mistaken for an accepted configuration.
    EXPECT_EQ(host::RefusedOpenVpnDirective(config), refused) << config;
  }
}

}  // namespace

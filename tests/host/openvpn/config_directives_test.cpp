#include "host/openvpn/config_directives.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(RefusedOpenVpnDirectiveTest, RefusesWhatRunsProgramsOrWritesFiles) {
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
      {"upx y\nuser nobody\nroute 10.0.0.0 255.0.0.0\n", std::nullopt},
      {"verb 3\nstatus-version 2\n", std::nullopt},
      {"<ca>\nup this is certificate data\n</ca>\n", std::nullopt},
      {"<ca>\n</ca>\nup x\n", "up"},
      {"<connection>\nremote a 1\nup x\n</connection>\n", "up"},
      {"<up>\n#!/bin/sh\n</up>\n", "up"},
      {"remote a 1\nmanagement", "management"},
  };
  for (const auto& [config, refused] : cases) {
    EXPECT_EQ(host::RefusedOpenVpnDirective(config), refused) << config;
  }
}

}  // namespace

#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QHostAddress>
#include <string>

#include "app/core/utils/util_services.h"
#include "app/data/models/domain_rule.h"
#include "app/data/models/vpn_service.h"
#include "app/data/storage/process_values.h"
#include "app/logic/tunnel_bridge/connection_values.h"
#include "tests/app/data/storage/storage_fixture.h"
#include "tests/support/test_paths.h"

namespace app::test {

// An Xray configuration read from JSON text.
inline V2rayCoreConfig xrayConfig(std::string_view outbounds,
                                  std::optional<std::string_view> routing = std::nullopt) {
  std::optional<RawJson> customRouting;
  if (routing) customRouting = json::parse(*routing);
  return V2rayCoreConfig{json::parse(outbounds), std::move(customRouting)};
}

// Nested deeper than text from outside may be.
inline std::string tooDeepJson() { return std::string(70, '[') + std::string(70, ']'); }

// A context with real local storage in a temporary folder, one network interface with a fixed
// address and translations that give their key marked "t:" ("connectedToStr" has "{}" for the
// label).
class LogicEnv {
 public:
  LogicEnv() {
    storage.start();
    auto& services = ctx().get<UtilServices>();
    services.networkInterfaces = [] {
      return std::vector<NetworkInterfaceInfo>{{"eth0", {QHostAddress("192.168.1.7")}}};
    };
    services.translate = [](std::string_view key) {
      if (key == "connectedToStr") return std::string("Connected to {}");
      return "t:" + std::string(key);
    };
  }

  Context& ctx() { return *storage.ctx; }
  SharedStore& store() { return storage.store(); }

  void selectDns(const std::string& index) {
    store().setSelectedDns(index);
    ctx().get<ProcessValues>().setSelectedDns(index);
  }
  void setChildProtection(bool on) { ctx().get<ConnectionValues>().childProtectionEnabled = on; }

  // Domain rules on, in the given mode, with these stored entries (key = the domain).
  void storeDomainRules(const std::vector<std::string>& domains,
                        const std::string& mode = "Exclusive") {
    store().setDirectDomain(true);
    store().setDomainRoutingMode(mode);
    for (const auto& domain : domains)
      storage.storage().directedDomainBox().put(domain,
                                                DomainRule{domain, true, false}.toStringJson());
  }

  // A V2Ray server whose configuration is the given JSON text.
  static VpnService v2rayServer(std::string_view customOutbounds,
                                std::optional<std::string_view> customRouting = std::nullopt) {
    VpnService server;
    server.id = "srv-1";
    server.protocolType = ProtocolType::v2ray_protocol;
    server.config.coreConfig = xrayConfig(customOutbounds, customRouting);
    return server;
  }

  StorageFixture storage;
};

class LogicFixture : public ::testing::Test, public LogicEnv {};

// A golden file's text without its final line break.
inline std::string golden(const std::string& name) {
  QFile file(QString::fromStdString(
      test_support::sourcePath("tests/app/logic/tunnel_bridge/goldens/" + name)));
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "no golden file " << name;
    return {};
  }
  std::string text = file.readAll().toStdString();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace app::test

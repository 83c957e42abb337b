#pragma once

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <memory>
#include <vector>

#include "app/core/config/api_environment.h"
#include "app/core/config/net_timing.h"
#include "app/core/utils/util_services.h"
#include "app/data/models/user.h"
#include "app/data/network/api_ports.h"
#include "app/data/network/api_session.h"
#include "app/data/network/app_service.h"
#include "app/data/storage/process_values.h"
#include "tests/app/data/storage/storage_fixture.h"
#include "tests/fixtures/test_backend/test_backend.h"

namespace app::test {

class RecordingMainController : public MainControllerPort {
 public:
  bool isVpnConnected() override { return connected; }
  void toggleVpn() override {
    ++toggles;
    connected = !connected;
  }
  void goForceToRestrictDevice(const OverflowDevices& devices) override {
    restricted.push_back(devices);
  }
  void notifyListeners() override { ++notifies; }

  bool connected = false;
  int toggles = 0;
  int notifies = 0;
  std::vector<OverflowDevices> restricted;
};

class RecordingSessionExpiry : public SessionExpiry {
 public:
  void sessionExpired() override { ++expiries; }
  int expiries = 0;
};

class RecordingNavigation : public NavigationPort {
 public:
  void offAllNamed(const std::string& route) override { routes.push_back(route); }
  std::vector<std::string> routes;
};

class RecordingRebuild : public AppRebuildPort {
 public:
  void forceAppRebuild() override { ++rebuilds; }
  int rebuilds = 0;
};

// The tests' payload key (the one make_payloads.sh uses by default).
inline PayloadKey testPayloadKey() {
  return {"OrvantaTestPayloadKey0123456789!", "OrvantaTestIV123"};
}

// Points the context's API client at a loopback test backend: its authority trusted, the tests'
// payload key, every API host and the configuration and WARP hosts on the backend, 10 s
// time-outs.
inline void pointAtTestBackend(Context& c, testing::TestBackend& backend) {
  c.put(std::make_unique<TrustedAuthorities>(
      TrustedAuthorities{{{backend.authority().caCertificate()}}}));
  c.put(std::make_unique<PayloadKeySource>(PayloadKeySource{testPayloadKey}));
  auto& environment = c.get<ApiEnvironment>();
  const QString host = backend.hostAndPort();
  environment.baseUrls = {{host, {}}, {host, {}}, {host, {}}};
  environment.apiPathSegment = "api";
  environment.configHost = backend.origin();
  environment.warpApi = backend.origin();
  environment.currentAppVersion = "2.7.3";
  auto& timing = c.get<NetTiming>();
  timing.apiTimeout = std::chrono::seconds(10);
  timing.downloadTimeout = std::chrono::seconds(10);
}

// A context with real local storage in a temporary folder, pointed at a loopback test backend,
// with recording fakes for the controller, the navigation and the root view, and retry pauses
// that only record their length.
class ApiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(backend.start(), 0);
    storage.start();
    Context& c = ctx();
    pointAtTestBackend(c, backend);
    c.get<NetTiming>().sleep = [this](std::chrono::milliseconds pause) {
      pauses.push_back(pause);
      return noPause();
    };
    auto& services = c.get<UtilServices>();
    services.translate = [](std::string_view key) { return "tr:" + std::string(key); };
    services.windowsProductName = [] { return std::optional<std::string>("Windows 10 Pro"); };
    main = &static_cast<RecordingMainController&>(
        c.put<MainControllerPort>(std::make_unique<RecordingMainController>()));
    expiry = &static_cast<RecordingSessionExpiry&>(
        c.put<SessionExpiry>(std::make_unique<RecordingSessionExpiry>()));
    navigation = &static_cast<RecordingNavigation&>(
        c.put<NavigationPort>(std::make_unique<RecordingNavigation>()));
    rebuild = &static_cast<RecordingRebuild&>(
        c.put<AppRebuildPort>(std::make_unique<RecordingRebuild>()));
  }

  static QCoro::Task<> noPause() { co_return; }

  Context& ctx() { return *storage.ctx; }
  AppService& service() { return ctx().get<AppService>(); }
  ApiSession& session() { return ctx().get<ApiSession>(); }
  static QString api(const QString& path) { return "/api/client" + path; }

  // Serves the sign-in or the dashboard with a committed payload.
  void answerPayload(const QString& path, const char* payloadFile) {
    backend.answer(api(path),
                   testing::CannedAnswer::json(
                       200, R"({"data":")" + testing::payloadFile(payloadFile) + R"("})"));
  }

  // Runs the event loop until the backend has logged `count` requests to the path.
  void waitForRequests(const QString& path, std::size_t count) {
    while (backend.requestsTo(path).size() < count)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

  testing::TestBackend backend;
  StorageFixture storage;
  RecordingMainController* main = nullptr;
  RecordingSessionExpiry* expiry = nullptr;
  RecordingNavigation* navigation = nullptr;
  RecordingRebuild* rebuild = nullptr;
  std::vector<std::chrono::milliseconds> pauses;
};

}  // namespace app::test

/*
 * Sets up controller tests that sign in and talk HTTP to a loopback backend while a tunnel peer
 * answers connects. The constructor starts the backend, points the context at it, replaces the
 * navigation, rebuild and theme ports with recording ones, and then registers and optionally
 * initialises the controllers. Tests queue canned answers first, start a controller coroutine
 * detached, and pump events until its status changes. The destructor does the same pumping until
 * the account and session requests it watches have finished.
 */
#pragma once

#include <QFile>
#include <nlohmann/json.hpp>

#include "app/core/config/api_environment.h"
#include "app/core/config/net_timing.h"
#include "app/data/network/api_session.h"
#include "app/data/network/app_service.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/read_effects.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/controller_registration.h"
#include "app/logic/settings/app_theme.h"
#include "tests/app/data/network/api_fixture.h"
#include "tests/app/logic/controllers/controller_fixture.h"
#include "tests/fixtures/test_backend/test_backend.h"
#include "tests/support/test_paths.h"

namespace app::test {

// Keeps a copy of each palette in call order, repeats included, so a test can check both how often
// the theme was applied and with what.
struct RecordingThemeShell : ThemeShellPort {
  void applyTheme(const AppColors& colors) override { applied.push_back(colors); }
  std::vector<AppColors> applied;
};

// The connection controller with the Windows program's real tunnel channel over the messenger,
// pointed at the loopback HTTPS test backend, on virtual time.
class AccountFixture : public WithTunnelPeer<ControllerFixture> {
 protected:
  // `initialise`: whether the controller's onInit runs here (else the test runs it).
  explicit AccountFixture(bool initialise = true) {
    // A failed start is only recorded here; nothing in the constructor stops on it, so a test has
    // to check the flag itself.
    started = backend.start() != 0;
    Context& c = ctx();
    pointAtTestBackend(c, backend);
    // Code that waits through this hook continues at once, without the test advancing virtual
    // time.
    c.get<NetTiming>().sleep = [](std::chrono::milliseconds) { return noPause(); };
    c.get<UtilServices>().windowsProductName = [] {
      return std::optional<std::string>("Windows 10 Pro");
    };
    c.put<NavigationPort>(std::make_unique<test_support::RecordingNavigator>(ui));
    c.put<AppRebuildPort>(std::make_unique<RecordingRebuild>());
    theme = &static_cast<RecordingThemeShell&>(
        c.put<ThemeShellPort>(std::make_unique<RecordingThemeShell>()));
    registerControllerPorts(c);
    registerControllerHooks(c);
    if (initialise) initControllers(ctx());
  }
  // No request may outlive the fixture: its answer would land in a destroyed context.
  ~AccountFixture() override {
    // The backend is a member, so it is still there to answer while this waits. One LOADING status
    // is enough to keep waiting.
    runUntil([&] {
      const AccountController& a = account();
      const SessionController& s = session();
      for (ReqStatus status : {a.dashboardStatus(), a.refreshStatusStatus(), s.loginStatus(),
                               s.logoutStatus(), s.changePasswordStatus(),
                               a.terminateOtherSessionsStatus(), a.terminateExactSessionStatus()})
        if (status == ReqStatus::LOADING) return false;
      return true;
    });
    settle();
  }

  static QCoro::Task<> noPause() { co_return; }
  static QString api(const QString& path) { return "/api/client" + path; }
  // The payload text goes between JSON quotes unescaped, giving {"data":"..."}, so it must hold no
  // quotes, backslashes or line breaks.
  void answerPayload(const QString& path, const char* payloadFile) {
    backend.answer(api(path),
                   testing::CannedAnswer::json(
                       200, R"({"data":")" + testing::payloadFile(payloadFile) + R"("})"));
  }
  std::size_t requests(const char* path) { return backend.requestsTo(api(path)).size(); }

  // Puts the token in both the store and the process values without sending a request, so no
  // dashboard is loaded.
  void signIn() {
    store().setEncryptedToken("session-token");
    ctx().get<ProcessValues>().setToken("session-token");
  }
  // Signs in through the form as "demo", the backend answering with the demo dashboard.
  void signInThroughTheForm() {
    // The answers are queued before login starts, so they are in place for its first request.
    answerPayload("/login", "demo_dashboard.payload");
    answerPayload("/dashboard", "demo_dashboard.payload");
    backend.answer(api("/notifications"),
                   testing::CannedAnswer::json(200, R"({"notifications":[]})"));
    arrange(ctx()).usernameInput() = "demo";
    arrange(ctx()).passwordInput() = "secret";
    startDetached(session().login());
    ASSERT_TRUE(test::runUntil([&] { return session().loginStatus() == ReqStatus::SUCCESS; }));
  }
  void connect() {
    selection().setVpnService(xrayServer("de-1", "de1.example"));
    startDetached(connection().toggleVpn());
    settle();
    ASSERT_EQ(connection().vpnStatus(), ReqStatus::SUCCESS);
    // SUCCESS can come before the address lookup and ping end; waiting for both keeps them from
    // running into the test's next steps. A failed ASSERT leaves only this helper, not the calling
    // test.
    ASSERT_TRUE(runUntil([&] {
      return !connectedInfo().isFetchingPublicIp() && !connectedInfo().isPingingConnectedServer();
    }));
  }

  // The demo dashboard's JSON, changed by `edit`, read as the backend client reads it.
  LoginRp demoDashboard(const std::function<void(nlohmann::ordered_json&)>& edit = {}) {
    QFile file(QString::fromStdString(
        test_support::sourcePath("tests/fixtures/test_backend/payloads/demo_dashboard.json")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    auto json = nlohmann::ordered_json::parse(file.readAll().toStdString());
    // The edit sees the bare dashboard object; the "data" wrapper is added afterwards.
    if (edit) edit(json);
    ModelReading reading = modelReading(ctx());
    LoginRp read = LoginRp::fromJson(nlohmann::ordered_json{{"data", json}}, reading);
    // Reading also collects effects, which are applied to the context here, so calling this
    // changes state as well as returning the model.
    applyReadEffects(ctx(), reading.effects);
    return read;
  }

  testing::TestBackend backend;
  bool started = false;
  // Not owned: it points into the shell handed to the context, so it is valid only as long as the
  // context keeps that shell.
  RecordingThemeShell* theme = nullptr;
};

}  // namespace app::test

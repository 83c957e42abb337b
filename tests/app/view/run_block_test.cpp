/*
 * Runs the program's start against a fake desktop and a storage fixture, with hooks in place of
 * opening the storage and showing the root. The fakes and the hooks write to one event list, so
 * the order of window calls, instance check, controllers and root can be checked as a whole. A
 * test sets its inputs, calls run() and reads the outcome, the events and the services in the
 * context. The later suites go through appMain, which turns an outcome into an exit code, and
 * check the crash reporter and the controllers' registration by themselves.
 */
#include "app/view/start/run_block.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "app/core/config/api_environment.h"
#include "app/data/models/dashboard_values.h"
#include "app/data/network/api_session.h"
#include "app/logic/utils/desktop_screen_size.h"
#include "app/view/app_root.h"
#include "app/view/l10n/translations.h"
#include "app/view/start/app_binding.h"
#include "app/view/start/app_main.h"
#include "app/view/start/crash_reporting.h"
#include "tests/app/data/storage/storage_fixture.h"
#include "tests/app/view/fake_desktop.h"
#include "tests/fixtures/test_backend/test_backend.h"

namespace app {
namespace {

// Counts its constructions; one type per registration slot.
template <int N>
struct Spy {
  // Each N has a counter of its own, which lasts for the whole test program and is not reset, so
  // another test using the same N would add to it.
  static inline int built = 0;
  explicit Spy(Context&) { ++built; }
};

class RunBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storage.start();
    test::installFakeDesktop(ctx(), desktop);
    // Reads the member at each call, so a test can change height between two runs.
    ctx().get<DesktopScreenSize>().desktopHeight = [this] { return height; };
    hooks.openStorage = [](Context&) {};  // opened by the fixture
    hooks.initControllers = [this](Context& c) {
      events().push_back("initControllers");
      // After noting the event the hook calls the real function, with an empty list of
      // registrations.
      AppBinding::initControllers(c, {});
    };
    // Only noted: no App is built, so a start can be run several times in one test.
    hooks.runApp = [this](Context&) { events().push_back("runApp"); };
  }
  Context& ctx() { return *storage.ctx; }
  std::vector<std::string>& events() { return desktop.events; }
  // waitFor never returns from a task that throws: the throw is carried out as a value.
  static QCoro::Task<std::optional<StartOutcome>> caught(QCoro::Task<StartOutcome> task,
                                                         std::string* error) {
    try {
      co_return co_await std::move(task);
    } catch (const std::exception& e) {
      *error = e.what();
      co_return std::nullopt;
    }
  }
  StartOutcome run(std::vector<std::string> args = {}) {
    // The coroutine writes here through a pointer, which stays valid because waitFor blocks until
    // the task has finished.
    std::string error;
    auto outcome = QCoro::waitFor(caught(runBlock(ctx(), std::move(args), hooks), &error));
    // Only the message survives the trip, so a caller sees std::runtime_error whatever
    // std::exception was thrown inside.
    if (!outcome) throw std::runtime_error(error);
    return *outcome;
  }

  test::StorageFixture storage;
  // Destroyed before storage, whose context holds the fakes, so a fake must not use the record in
  // its destructor.
  test::DesktopRecord desktop;
  StartHooks hooks;
  std::optional<double> height = 785;
};

TEST_F(RunBlockTest, RunsTheStepsInOrderAndSizesTheFixedWindow) {
  storage.store().setCacheVersion();
  EXPECT_EQ(run({"--a", "b"}), StartOutcome::rootStarted);
  // The window is shown before the instance check, and the controllers come before the root.
  // Opening the storage has no entry, as its hook is empty.
  EXPECT_EQ(events(), (std::vector<std::string>{"wm.init", "wm.noMax", "wm.min", "wm.apply",
                                                "wm.show", "wm.focus", "single:instance_checker",
                                                "initControllers", "runApp"}));
  EXPECT_EQ(desktop.options.size, QSize(400, 760));
  // Minimum and maximum equal the size, which is what makes the window fixed.
  EXPECT_EQ(desktop.options.minimumSize, QSize(400, 760));
  EXPECT_EQ(desktop.options.maximumSize, QSize(400, 760));
  EXPECT_TRUE(desktop.options.center);
  EXPECT_FALSE(desktop.options.skipTaskbar);
  EXPECT_EQ(desktop.handedArgs, (std::vector<std::string>{"--a", "b"}));
  // The number FakePackageInfo answers with.
  EXPECT_EQ(ctx().get<ApiEnvironment>().currentAppVersion, QStringLiteral("2.7.3"));
  EXPECT_TRUE(ctx().get<CrashReporting>().initialized());
  EXPECT_NE(ctx().get<ApiSession>().apiClient(), nullptr);
}

TEST_F(RunBlockTest, WindowSizeFollowsTheDesktopHeight) {
  // A desktop height of 785 gives the full 760. One less falls on the other side of the limit,
  // where the window is 60 lower than the desktop: 784 - 60 = 724, and 720 - 60 = 660. With no
  // known height the size is 360 by 690.
  const std::vector<std::pair<std::optional<double>, QSize>> cases = {
      {785, {400, 760}}, {784, {400, 724}}, {std::nullopt, {360, 690}}, {720, {400, 660}}};
  for (const auto& [h, size] : cases) {
    height = h;
    run();
    EXPECT_EQ(desktop.options.size, size);
  }
}

TEST_F(RunBlockTest, TheCacheGateClearsEverythingButTheIdentity) {
  // Only an exact "2.4.0" keeps the cache: a trailing space is enough to clear it, as are an older
  // number and no value.
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {std::nullopt, true}, {"2.4.0", false}, {"2.4.0 ", true}, {"2.3.9", true}};
  for (const auto& [stored, clears] : cases) {
    SCOPED_TRACE(stored.value_or("<none>"));
    auto& store = storage.store();
    // Set or removed in each pass, so a version left by an earlier run does not decide this one.
    if (stored)
      store.set("cacheVersionKey", *stored);
    else
      store.remove("cacheVersionKey");
    // One ordinary value and one of the identity, both written again in each pass because a
    // clearing run removes the first.
    store.set("selectedCountry", "DEU");
    store.set("username", "demo");
    run();
    EXPECT_EQ(store.get("selectedCountry").has_value(), !clears);
    EXPECT_EQ(store.get("username"), std::optional<std::string>("demo"));
  }
}

TEST_F(RunBlockTest, TheStoredAppNameReplacesTheBuiltInOne) {
  ctx().get<DashboardValues>().currentAppName = "Built in";
  run();
  // With no name stored, the built-in one has to survive the start.
  EXPECT_EQ(ctx().get<DashboardValues>().currentAppName, "Built in");
  storage.store().setAppName("From server");
  run();
  EXPECT_EQ(ctx().get<DashboardValues>().currentAppName, "From server");
}

TEST_F(RunBlockTest, AnotherInstanceEndsTheStartBeforeTheRootView) {
  desktop.otherInstance = true;
  EXPECT_EQ(run(), StartOutcome::otherInstanceRuns);
  // Counted rather than compared with an empty list, because the window calls come before the
  // instance check and are already there.
  EXPECT_EQ(std::count(events().begin(), events().end(), "runApp"), 0);
  EXPECT_FALSE(ctx().get<CrashReporting>().initialized());
}

TEST_F(RunBlockTest, AnotherInstanceEndsTheStartBeforeTheStorageItHoldsIsOpened) {
  desktop.otherInstance = true;
  hooks.openStorage = [](Context&) {
    // Opening the storage would throw out of run(), so a normal outcome shows that the check ended
    // the start first.
    throw std::runtime_error("box notifications is locked by another process");
  };
  EXPECT_EQ(run(), StartOutcome::otherInstanceRuns);
  EXPECT_EQ(std::count(events().begin(), events().end(), "initControllers"), 0);
}

TEST_F(RunBlockTest, ALaterInstanceBringsTheWindowToTheFront) {
  run();
  ASSERT_TRUE(desktop.onSecondInstance);
  desktop.minimized = true;
  // Drops the events of the start itself, so that only the callback's calls are compared.
  events().clear();
  desktop.onSecondInstance();
  // The restore is there because the window was marked minimized, and it comes before show and
  // focus.
  EXPECT_EQ(events(), (std::vector<std::string>{"wm.restore", "wm.show", "wm.focus"}));
}

TEST_F(RunBlockTest, AViewWiderThanTallChoosesTheLandscapeDesignSize) {
  desktop.viewSize = QSize(800, 600);
  run();
  EXPECT_TRUE(ctx().get<StartValues>().isLandscape);
  // The second run must turn the flag back, so it has to be worked out at each start and not
  // merely set once.
  desktop.viewSize = QSize(400, 760);
  run();
  EXPECT_FALSE(ctx().get<StartValues>().isLandscape);
}

TEST_F(RunBlockTest, AFailingAwaitedStepReachesTheCaller) {
  // A failure to open the storage leaves the start as an exception, whereas the registration
  // failure in the next test is swallowed and the root still starts.
  hooks.openStorage = [](Context&) { throw std::runtime_error("locked"); };
  EXPECT_THROW(run(), std::runtime_error);
  EXPECT_EQ(std::count(events().begin(), events().end(), "runApp"), 0);
}

TEST_F(RunBlockTest, AFailingRegistrationDoesNotStopTheStart) {
  hooks.initControllers = [](Context&) { throw std::runtime_error("no"); };
  EXPECT_EQ(run(), StartOutcome::rootStarted);
}

TEST_F(RunBlockTest, TheTranslationsFollowTheStoredLanguage) {
  storage.store().setLanguage("de");
  run();
  // A stored "de" ends up as "en", while "ar" below is taken as it is.
  EXPECT_EQ(ctx().get<Translations>().language(), "en");
  storage.store().setLanguage("ar");
  run();
  EXPECT_EQ(ctx().get<Translations>().language(), "ar");
}

TEST(AppBindingTest, NoControllerIsBuiltBeforeItsFirstLookup) {
  test::StorageFixture storage;
  storage.start();
  Context& c = *storage.ctx;
  std::vector<int> order;
  // The type is passed as a type_identity value so that the lambda can deduce T; naming a lambda's
  // template argument would need an explicit operator() call.
  auto reg = [&order]<class T>(std::type_identity<T>, int n) {
    return AppBinding::Registration([&order, n](Context& c, const std::shared_ptr<AppService>&) {
      // Running the registration notes its number and stores a factory; T is constructed only when
      // that factory is called.
      order.push_back(n);
      c.registerFactory<T>([](Context& c) { return std::make_unique<T>(c); });
    });
  };
  AppBinding::initControllers(
      c, {reg(std::type_identity<Spy<1>>{}, 1), reg(std::type_identity<Spy<2>>{}, 2),
          reg(std::type_identity<Spy<3>>{}, 3), reg(std::type_identity<Spy<4>>{}, 4),
          reg(std::type_identity<Spy<5>>{}, 5)});
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
  // All five registrations have run by now, and still nothing is built.
  EXPECT_EQ(Spy<1>::built + Spy<2>::built + Spy<3>::built + Spy<4>::built + Spy<5>::built, 0);
  c.get<Spy<2>>();
  c.get<Spy<2>>();
  // Two lookups, one construction: the context keeps the instance it made. The other four stay
  // unbuilt.
  EXPECT_EQ(Spy<2>::built, 1);
  EXPECT_EQ(Spy<1>::built + Spy<3>::built + Spy<4>::built + Spy<5>::built, 0);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// Keeps each error as one "title: text" string instead of opening a box.
class RecordingMessageBox final : public NativeMessageBox {
 public:
  void showError(const QString& title, const QString& text) override {
    shown.push_back((title + ": " + text).toStdString());
  }
  std::vector<std::string> shown;
};

// Reuses the fixture's storage, desktop and hooks; the tests written for RunBlockTest are not run
// again for this class.
class AppMainTest : public RunBlockTest {
 protected:
  // A number is the exit code to end with; no value means that the program goes on running.
  std::optional<int> runMain() { return QCoro::waitFor(appMain(ctx(), {}, hooks)); }
};

TEST_F(AppMainTest, AStartThatFailsBeforeTheRootSaysSoAndEndsWithOne) {
  // The context owns the box and put returns it as the interface, hence the casts where the
  // recorded texts are read.
  auto& box = ctx().put<NativeMessageBox>(std::make_unique<RecordingMessageBox>());
  hooks.openStorage = [](Context&) { throw std::runtime_error("cannot create the box folder"); };
  EXPECT_EQ(runMain(), std::optional<int>(1));
  ASSERT_EQ(static_cast<RecordingMessageBox&>(box).shown.size(), 1u);
  EXPECT_EQ(static_cast<RecordingMessageBox&>(box).shown[0],
            "Orvanta: Orvanta could not start: cannot create the box folder");
  EXPECT_EQ(std::count(events().begin(), events().end(), "runApp"), 0);
}

TEST_F(AppMainTest, AStartUpFailureBeforeTheReporterIsInitialisedIsReported) {
  testing::TestBackend backend;
  ASSERT_NE(backend.start(), 0);
  backend.answer("/api/7/envelope/", testing::CannedAnswer::json(200, "{}"));
  // The backend answers with a certificate from its own authority, which has to be accepted before
  // a report can reach it over https.
  ctx().get<TrustedAuthorities>().trust.extraAuthorities = {backend.authority().caCertificate()};
  auto& crash = ctx().get<CrashReporting>();
  crash.setDsn(
      CrashDsn::parse("https://0123456789abcdef0123456789abcdef@" + backend.hostAndPort() + "/7"));
  hooks.openStorage = [](Context&) { throw std::runtime_error("cannot create the box folder"); };
  // appMain completes once the report has gone out.
  EXPECT_EQ(runMain(), std::optional<int>(1));
  // The start failed before it initialised the reporter, yet the report below must still have gone
  // out.
  EXPECT_FALSE(crash.initialized());
  const auto requests = backend.requestsTo("/api/7/envelope/");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests.front().body.contains(
      R"("formatted":"start-up failed: cannot create the box folder")"));
}

TEST(CrashReportingHeld, EventsBeforeTheAddressIsKnownAreSentWhenItIs) {
  testing::TestBackend backend;
  ASSERT_NE(backend.start(), 0);
  backend.answer("/api/7/envelope/", testing::CannedAnswer::json(200, "{}"));
  Context c;
  c.get<TrustedAuthorities>().trust.extraAuthorities = {backend.authority().caCertificate()};
  auto& crash = c.get<CrashReporting>();
  // Twenty events are captured with no address set and 8 are held. Setting the address empties the
  // store, and the same 8 arrive as requests.
  for (int i = 0; i < 20; ++i) crash.captureFatal("early " + std::to_string(i));
  EXPECT_EQ(crash.heldEvents(), 8u) << "a start failing in a loop holds only a few";
  crash.setDsn(
      CrashDsn::parse("https://0123456789abcdef0123456789abcdef@" + backend.hostAndPort() + "/7"));
  EXPECT_EQ(crash.heldEvents(), 0u);
  // Sending goes on after setDsn returns, so the requests are counted only once it has finished.
  crash.waitUntilSent();
  const auto requests = backend.requestsTo("/api/7/envelope/");
  ASSERT_EQ(requests.size(), 8u);
  const QByteArray first = requests.front().body;
  EXPECT_TRUE(first.contains(R"("formatted":"early )"));
  // The address was unknown when the event was captured, so it must have been added to the held
  // event later.
  EXPECT_TRUE(first.contains(R"("dsn":"https://0123456789abcdef)")) << "sent with its address";
}

TEST_F(AppMainTest, OtherInstanceEndsWithZeroAndARunningAppGoesOn) {
  // The root started, so there is no exit code yet. The second run finds another instance and ends
  // with 0, since that is not an error.
  EXPECT_EQ(runMain(), std::nullopt);
  desktop.otherInstance = true;
  EXPECT_EQ(runMain(), std::optional<int>(0));
}

}  // namespace
}  // namespace app

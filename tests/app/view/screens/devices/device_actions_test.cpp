// The device-limit screen's continue rule and the session actions of both device screens, with
// the real connection controller against the loopback HTTPS test backend.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/core/utils/detached_task.h"
#include "app/logic/controllers/device_limit.h"
#include "tests/app/logic/controllers/account_fixture.h"
#include "tests/support/controllers_access.h"

namespace app {
namespace {

using testing::CannedAnswer;

// Builds a session entry whose name follows from its id, so "a" becomes "PC-a". isActive is
// written only for this device; the others keep the field's default, which leaves them as sessions
// that can be ended.
Device device(const char* id, bool active = false) {
  Device d;
  d.id = id;
  d.deviceName = std::string("PC-") + id;
  d.deviceOs = "Windows";
  d.loggedInAt = "2026-12-01T10:00:00Z";
  if (active) d.isActive = true;
  return d;
}

// Makes the list the device-limit screen works from, with its allowed count. Lists built without
// this helper leave the count unset, a case the continue rule has to handle as well.
OverflowDevices limit(std::int64_t allowed, std::vector<Device> devices) {
  OverflowDevices o;
  o.allowedDeviceCount = allowed;
  o.devices = std::move(devices);
  return o;
}

// The listed devices are the others, so this one needs a place of its own: the rule holds when
// size + 1 is at most the allowed count. Two listed of three allowed gives 3 and holds; three
// listed gives 4 and fails. With zero allowed even an empty list fails, while having no list at
// all holds.
TEST(ContinueRule, Table) {
  struct Case {
    std::optional<OverflowDevices> devices;
    bool holds;
  };
  OverflowDevices noCount;
  const Case cases[] = {
      {limit(3, {device("a"), device("b")}), true},
      {limit(3, {device("a"), device("b"), device("c")}), false},
      {limit(3, {}), true},
      {limit(1, {}), true},
      {limit(1, {device("a")}), false},
      {limit(0, {}), false},
      {noCount, true},
      {std::nullopt, true},
  };
  for (const Case& c : cases) {
    // 99 stands for the case without a list. No case has that many devices, so a failure message
    // can't confuse it with a real size.
    SCOPED_TRACE(c.devices ? c.devices->devices.size() : 99);
    EXPECT_EQ(continueRuleHolds(c.devices), c.holds);
  }
  // Together with the empty noCount case above, this shows that a missing count works like a limit
  // of one: nobody else listed passes, a single other device does not.
  OverflowDevices noCountOneOther;
  noCountOneOther.devices = {device("a")};
  EXPECT_FALSE(continueRuleHolds(noCountOneOther));
}

class DeviceActions : public test::AccountFixture {
 protected:
  // Waits until none of the three requests is loading. That is also true before a request has
  // begun, so call this only after starting the action; after a press that does nothing it passes
  // straight away. It returns void because ASSERT_TRUE leaves the function with a bare return.
  void settleSessions() {
    ASSERT_TRUE(test::runUntil([&] {
      return account().terminateExactSessionStatus() != ReqStatus::LOADING &&
             account().terminateOtherSessionsStatus() != ReqStatus::LOADING &&
             account().dashboardStatus() != ReqStatus::LOADING;
    }));
    settle();
  }
  // A device without an id shows up as "?" instead of being skipped, so the result keeps the
  // length and order of the list.
  std::vector<std::string> ids(const std::vector<Device>& list) {
    std::vector<std::string> out;
    for (const auto& d : list) out.push_back(d.id.value_or("?"));
    return out;
  }
  // Dereferences every level down to the device list without checking, so a dashboard with a user
  // and devices must have been set first, as openDevicesScreenWith does.
  std::vector<std::string> dashboardIds() {
    return ids(*arrange(ctx()).dashboard()->data->user->devices);
  }
  // The dashboard's own device list, as the settings row hands it to the devices screen.
  void openDevicesScreenWith(std::vector<Device> devices) {
    arrange(ctx()).dashboard() = demoDashboard();
    arrange(ctx()).dashboard()->data->user->devices = devices;
    OverflowDevices own;
    // The move has to come after the copy into the dashboard above; the other way round the
    // dashboard would receive a moved-from list. Both places then hold equal but separate lists,
    // which lets the tests see whether a removal reaches each of them.
    own.devices = std::move(devices);
    arrange(ctx()).overflowDevices() = own;
  }
};

TEST_F(DeviceActions, ContinueFetchesOnlyWithinTheLimit) {
  ASSERT_TRUE(started);
  signIn();
  answerPayload("/dashboard", "demo_dashboard.payload");
  backend.answer(api("/terminate-exact-session"), CannedAnswer::json(200, R"({"message":"ok"})"));
  arrange(ctx()).overflowDevices() = limit(3, {device("a"), device("b"), device("c")});

  // Three others and this one: faded, and a press does nothing.
  account().continueFromDeviceLimit();
  // Settling before counting gives a request that was started by mistake the time to show up; the
  // zero below would otherwise prove little.
  settleSessions();
  EXPECT_EQ(requests("/dashboard"), 0u);
  EXPECT_TRUE(std::find(ui.events.begin(), ui.events.end(), "loading") == ui.events.end());

  // Ending one session brings the list within the limit.
  startDetached(account().endDeviceSession("b", false));
  // Two devices remain, and 2 + 1 fits the limit of 3, so the next press on continue is let
  // through.
  settleSessions();
  EXPECT_EQ(ids(account().overflowDevices()->devices), (std::vector<std::string>{"a", "c"}));
  const auto sent = backend.requestsTo(api("/terminate-exact-session"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"session_id":"b"})");

  // Drops what the removal recorded, so that front() below is the first event of the second press.
  ui.events.clear();
  account().continueFromDeviceLimit();
  settleSessions();
  EXPECT_EQ(requests("/dashboard"), 1u);
  EXPECT_EQ(ui.events.front(), "loading");
  EXPECT_EQ(ui.routes, std::vector<std::string>{"/HOME_ROUTE"});
}

TEST_F(DeviceActions, ContinueForcesPastAFetchInFlight) {
  ASSERT_TRUE(started);
  signIn();
  // Keeps the first fetch loading for as long as the test needs it.
  backend.answer(api("/dashboard"), CannedAnswer::never());
  bool heldFetchEnded = false;
  // The coroutine uses the lambda's captures after it is suspended, so both the lambda and
  // heldFetchEnded must outlive it. The wait at the end of the test makes sure of that.
  auto heldFetch = [&]() -> QCoro::Task<> {
    QCoro::Task<> fetching = account().fetchData();
    co_await std::move(fetching);
    heldFetchEnded = true;
  };
  startDetached(heldFetch());
  // Nothing is awaited between the start and this check: the fetch has to mark itself as loading
  // before startDetached returns.
  ASSERT_EQ(account().dashboardStatus(), ReqStatus::LOADING);
  answerPayload("/dashboard", "demo_dashboard.payload");
  // Two listed of three allowed satisfies the rule, so only the running fetch could hold the press
  // back.
  arrange(ctx()).overflowDevices() = limit(3, {device("a"), device("b")});
  account().continueFromDeviceLimit();
  // The second request shows that continuing sends its own fetch instead of joining or waiting for
  // the one that is stuck.
  ASSERT_TRUE(test::runUntil([&] { return requests("/dashboard") == 2u; }));
  ASSERT_TRUE(test::runUntil([&] { return ui.routes == std::vector<std::string>{"/HOME_ROUTE"}; }));
  // The first fetch, overtaken by the forced one, must end while the controller is still there.
  ASSERT_TRUE(test::runUntil([&] { return heldFetchEnded; }));
}

TEST_F(DeviceActions, RemovalOnTheDevicesScreenShrinksTheDashboardList) {
  ASSERT_TRUE(started);
  signIn();
  backend.answer(api("/terminate-exact-session"), CannedAnswer::json(200, R"({"message":"ok"})"));
  openDevicesScreenWith({device("me", true), device("x"), device("y")});

  // The flag tells which screen asks. With true the device leaves the dashboard's list as well as
  // the overflow list; with false only the overflow list shrinks.
  startDetached(account().endDeviceSession("x", true));
  settleSessions();
  EXPECT_EQ(ids(account().overflowDevices()->devices), (std::vector<std::string>{"me", "y"}));
  EXPECT_EQ(dashboardIds(), (std::vector<std::string>{"me", "y"}));

  // The device-limit screen's list is the 403 answer's, not the dashboard's.
  arrange(ctx()).overflowDevices() = limit(2, {device("y")});
  // The id "y" is in both lists on purpose: a removal that ignored the flag would take it out of
  // the dashboard too, and the last check would notice.
  startDetached(account().endDeviceSession("y", false));
  settleSessions();
  EXPECT_TRUE(account().overflowDevices()->devices.empty());
  EXPECT_EQ(dashboardIds(), (std::vector<std::string>{"me", "y"}));
}

TEST_F(DeviceActions, FailedRemovalChangesNeitherList) {
  ASSERT_TRUE(started);
  signIn();
  // The status is 200 and only the body reports an error, so the failure must be recognised from
  // the body. Its text is also what the user is shown.
  backend.answer(api("/terminate-exact-session"),
                 CannedAnswer::json(200, R"({"error":"not yours"})"));
  openDevicesScreenWith({device("me", true), device("x")});
  startDetached(account().endDeviceSession("x", true));
  settleSessions();
  EXPECT_EQ(ids(account().overflowDevices()->devices), (std::vector<std::string>{"me", "x"}));
  EXPECT_EQ(dashboardIds(), (std::vector<std::string>{"me", "x"}));
  EXPECT_TRUE(std::find(ui.events.begin(), ui.events.end(), "error:not yours") != ui.events.end())
      << ::testing::PrintToString(ui.events);
}

TEST_F(DeviceActions, LogoutOthersOnTheDevicesScreenKeepsThisDeviceInBoth) {
  ASSERT_TRUE(started);
  signIn();
  backend.answer(api("/terminate-other-session"), CannedAnswer::json(200, R"({"message":"ok"})"));
  // This device sits between the others, so keeping simply the first or the last entry would fail.
  openDevicesScreenWith({device("x"), device("me", true), device("y")});
  startDetached(account().endOtherSessions(true));
  settleSessions();
  EXPECT_EQ(ids(account().overflowDevices()->devices), std::vector<std::string>{"me"});
  EXPECT_EQ(dashboardIds(), std::vector<std::string>{"me"});
}

// A dashboard being stored (held by the Worker) never changes under it, and the change copies none
// of its server groups: an account's groups can hold every one of its servers.
TEST_F(DeviceActions, EndingSessionsWhileTheDashboardIsHeldCopiesNoServerGroup) {
  struct Case {
    const char* name;
    bool others;  // every other session, or one
  };
  const Case cases[] = {{"one session", false}, {"every other session", true}};
  ASSERT_TRUE(started);
  signIn();
  backend.answer(api("/terminate-exact-session"), CannedAnswer::json(200, R"({"message":"ok"})"));
  backend.answer(api("/terminate-other-session"), CannedAnswer::json(200, R"({"message":"ok"})"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh dashboard, because the one before has already removed "x".
    openDevicesScreenWith({device("me", true), device("x")});
    // The address comparison at the end dereferences the groups, so they must be present.
    ASSERT_TRUE(arrange(ctx()).dashboard()->data->services);
    // A second owner of the current dashboard, as a pending store would be. It keeps the old state
    // alive for comparison after the change.
    const std::shared_ptr<const LoginRp> held = account().loginRp().share();
    startDetached(c.others ? account().endOtherSessions(true)
                           : account().endDeviceSession("x", true));
    settleSessions();
    EXPECT_EQ(dashboardIds(), std::vector<std::string>{"me"});
    EXPECT_EQ(ids(*held->data->user->devices), (std::vector<std::string>{"me", "x"}));
    // Compares addresses, not contents: a copy with equal groups would pass a value check but
    // fails here. The new dashboard must share the very groups the held one has.
    EXPECT_EQ(&*account().loginRp()->data->services, &*held->data->services);
  }
}

}  // namespace
}  // namespace app

// The chosen server group reaches the settings file whole: written out and encrypted on the
// Worker, stored once it comes back, or at once when the program ends before that; a clear
// that came in meanwhile wins.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>

#include "app/core/utils/worker.h"
#include "app/data/models/json_access.h"
#include "app/data/storage/shared_store_models.h"
#include "app/data/storage/storage_keys.h"
#include "app/logic/controllers/server_selection_controller.h"
#include "app/logic/tunnel_bridge/connection_values.h"
#include "tests/app/logic/logic_fixture.h"
#include "tests/support/event_loop.h"

namespace app {
namespace {

Protocols groupOf(int servers) {
  Protocols group;
  group.id = "g7";
  group.icon = "vless";
  group.countries.emplace();
  CountryServices country;
  country.servers.emplace();
  for (int n = 0; n < servers; ++n) {
    VpnService server;
    server.id = "s" + std::to_string(n);
    server.address = "s" + std::to_string(n) + ".example";
    server.code = "DEU";
    country.servers->push_back(std::move(server));
  }
  group.countries->push_back(std::move(country));
  return group;
}

class SelectionStore : public test::LogicFixture {
 protected:
  ServerSelectionController& selection() { return ctx().get<ServerSelectionController>(); }
  bool workerIdle() { return ctx().get<Worker>().idle(); }
  // Holds the Worker's one thread until `opened`, so that nothing handed to it after this runs
  // before the step under test has landed.
  void holdWorker(std::shared_future<void> opened) {
    ctx().get<Worker>().post<int>(
        holder_,
        [opened] {
          opened.wait();
          return 0;
        },
        [](int) {});
  }

 private:
  QObject holder_;
};

TEST_F(SelectionStore, AChosenGroupReadsBackByteIdenticalAfterARestart) {
  const Protocols group = groupOf(300);
  const std::string text = json::dump(group.toJson());
  // What storing it on this thread gives, stored and read back.
  ASSERT_TRUE(setSelectedProtocol(ctx(), group));
  const std::optional<std::string> written = store().get(storage_keys::kSelectedProtocol);
  ASSERT_TRUE(written);
  const std::string readBack = json::dump(getSelectedProtocol(ctx())->toJson());

  struct Case {
    const char* name;
    bool clearedMeanwhile;  // the cache is cleared before the Worker's result comes back
    bool endsAtOnce;        // the program ends before it comes back
  };
  const Case cases[] = {
      {"stored when the Worker is done", false, false},
      {"the program ends at once", false, true},
      {"cleared meanwhile", true, false},
      {"cleared meanwhile, then the program ends", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store().clearCache(true);
    // The Worker's one thread is held until the step under test has landed, so that the group
    // cannot be stored before it.
    std::promise<void> gate;
    holdWorker(gate.get_future().share());
    selection().selectProtocol(std::make_shared<const Protocols>(group));
    EXPECT_EQ(store().get(storage_keys::kSelectedProtocol), std::nullopt);
    if (c.clearedMeanwhile) store().clearCache(true);
    gate.set_value();
    if (!c.endsAtOnce) {
      ASSERT_TRUE(test_support::runUntil([&] { return workerIdle(); }));
    }
    storage.restart();
    // Compared whole, reported by size: the texts are long.
    const std::string stored = store().getEncrypted(storage_keys::kSelectedProtocol);
    const std::string expected = c.clearedMeanwhile ? "" : text;
    EXPECT_TRUE(stored == expected)
        << stored.size() << " bytes stored, " << expected.size() << " expected";
    if (!c.clearedMeanwhile) {
      EXPECT_TRUE(store().get(storage_keys::kSelectedProtocol) == written);
      const std::optional<Protocols> back = getSelectedProtocol(ctx());
      EXPECT_TRUE(back && json::dump(back->toJson()) == readBack);
    }
  }
}

// A new dashboard while the chosen group is still on its way restores that group, not the one
// stored before.
TEST_F(SelectionStore, AGroupOnItsWayIsTheStoredOneForARestore) {
  setSelectedProtocol(ctx(), groupOf(1));
  Protocols chosen = groupOf(2);
  chosen.id = "g8";
  std::promise<void> gate;
  holdWorker(gate.get_future().share());
  selection().selectProtocol(std::make_shared<const Protocols>(chosen));
  selection().restoreSelection();
  gate.set_value();
  ASSERT_TRUE(selection().selectedProtocol());
  EXPECT_EQ(selection().selectedProtocol()->id, "g8");
  ASSERT_TRUE(test_support::runUntil([&] { return workerIdle(); }));
  EXPECT_EQ(getSelectedProtocol(ctx())->id, "g8");
}

// The stored group is read on the Worker at start, never on this thread: while the Worker is
// held, onInit and a restore return at once, and the restore is made once the read comes back,
// from what the store holds then. With nothing stored, nothing is read.
TEST_F(SelectionStore, TheStoredGroupIsReadOnTheWorkerAndARestoreWaitsForIt) {
  auto groupWith = [](const char* id, const char* icon, int servers) {
    Protocols group = groupOf(servers);
    group.id = id;
    group.icon = icon;
    return group;
  };
  struct Case {
    const char* name;
    bool stored;                    // the group "g7" with the icon "vless" is stored
    std::vector<Protocols> groups;  // the dashboard's groups
    bool clearedMeanwhile;          // the selection is cleared (a sign-out) while the read is out
    const char* selected;           // the group selected at the end ("" for none)
  };
  const std::vector<Case> cases = {
      {"the dashboard's group of the stored icon",
       true,
       {groupWith("a", "wg", 1), groupWith("b", "vless", 1)},
       false,
       "b"},
      {"no group of that icon: the first", true, {groupWith("a", "wg", 1)}, false, "a"},
      {"a dashboard without groups keeps the stored one", true, {}, false, "g7"},
      {"nothing stored: the first", false, {groupWith("a", "wg", 1)}, false, "a"},
      {"signed out meanwhile", true, {groupWith("b", "vless", 1)}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store().clearCache(true);
    if (c.stored) {
      ASSERT_TRUE(setSelectedProtocol(ctx(), groupOf(2)));
    }
    storage.restart();
    LoginRp dashboard;
    dashboard.data.emplace();
    dashboard.data->services = c.groups;
    std::promise<void> gate;
    holdWorker(gate.get_future().share());
    selection().onInit();
    // With nothing stored there is nothing to read, and the restore is made at once.
    EXPECT_EQ(selection().readingStoredGroup(), c.stored);
    EXPECT_FALSE(selection().selectedProtocol());
    ctx().get<ConnectionValues>().dashboard = std::move(dashboard);
    selection().restoreSelection();
    EXPECT_EQ(selection().selectedProtocol() != nullptr, !c.stored);
    if (c.clearedMeanwhile) selection().clear();
    gate.set_value();
    ASSERT_TRUE(test_support::runUntil([&] { return workerIdle(); }));
    EXPECT_FALSE(selection().readingStoredGroup());
    const Protocols* selected = selection().selectedProtocol();
    EXPECT_EQ(selected ? selected->id.value_or("?") : "", c.selected);
    // A restore with nothing new to read chooses the same at once.
    if (!c.clearedMeanwhile && !c.groups.empty()) {
      selection().restoreSelection();
      EXPECT_FALSE(selection().readingStoredGroup());
      ASSERT_TRUE(selection().selectedProtocol());
      EXPECT_EQ(selection().selectedProtocol()->id, c.selected);
    }
  }
}

}  // namespace
}  // namespace app

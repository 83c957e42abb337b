#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/data/models/dashboard_items.h"
#include "app/data/models/protocols.h"
#include "app/data/models/vpn_service.h"
#include "app/data/storage/shared_store_models.h"

namespace app {

class Context;

// The selected protocol and server: picked in the lists, chosen by fast connect, restored from
// the store and refreshed from each new dashboard. A change that concerns a running tunnel is
// handed to the connection controller, which decides what to remake. The selected server is kept
// in SelectedServer, where the connection reads it. Lives in the Context.
class ServerSelectionController : public QObject {
  Q_OBJECT

 public:
  explicit ServerSelectionController(Context& ctx);
  ~ServerSelectionController() override;

  const std::optional<VpnService>& selectedVpnService() const { return selectedVpnService_; }
  // The selected group; null when none. A group of the applied dashboard is shared with it, never
  // copied: it can hold every server of the account.
  const Protocols* selectedProtocol() const { return selectedProtocol_.get(); }

  void setVpnService(const VpnService& server);
  // Selects a group with its first server and stores it. The group is shared, never copied (an
  // aliasing pointer into the dashboard that holds it); it must not change while shared.
  void setProtocol(std::shared_ptr<const Protocols> protocol);
  // A server picked in the list: clears the fast-connect marks, and when it is another server
  // than the selected one, selects it and remakes a running tunnel for it (a connect under way
  // is remade once it succeeds).
  void selectServer(const VpnService& server);
  // A protocol picked in the list: clears the fast-connect marks and selects it with its first
  // server.
  void selectProtocol(std::shared_ptr<const Protocols> protocol);
  // The protocol tile: while idle the protocol list opens at once; while connecting or connected
  // the user first confirms that the tunnel stops, and the list opens after the confirm.
  void requestProtocolChange();
  // The protocol tile's confirm: disconnects when still connecting or connected, else refreshes
  // the servers.
  void confirmProtocolChange();
  // Selects the fast-connect winner: the last occurrence of its id in the dashboard.
  void setSortedVpnService(const VpnService& winner);
  // The country label of a group, or of the selected server without one.
  std::string getCountryName(const CountryServices* vpnService = nullptr);
  // Writes the selection to the store. The group is written out and encrypted on the Worker; one
  // still on its way when the controller goes is stored then.
  void storeSelection();
  // A connect has succeeded: a signed-in user's selection is stored.
  void connectSucceeded();
  // A dashboard was applied: the selection is restored from it, or with `refreshServers` its
  // server refreshed; a selected server gone from it fails the account's request.
  void dashboardApplied(bool refreshServers, bool reconnectIfPossible);
  // A new dashboard without a server refresh: the stored selection, or its first server.
  void restoreSelection();
  // A new dashboard with a server refresh: the selected server as the dashboard has it now,
  // remade when its configuration changed. False when the selection is gone from it.
  bool refreshSelectedServer(bool reconnectIfPossible);
  // Reads the stored selection at start: the server at once, the group on the Worker (it can hold
  // every server of the account); a restore asked for meanwhile waits for it.
  void onInit();
  // Whether a read of the stored group is under way.
  bool readingStoredGroup() const { return readingStoredGroup_; }
  // At a sign-out: nothing is selected, and the group shared with the old dashboard is let go
  // of.
  void clear();

 signals:
  void selectionChanged();

 private:
  friend class ServerSelectionControllerTestAccess;

  // Selects a group of the applied dashboard, shared with it.
  void selectGroupOfDashboard(const Protocols& group);
  // Replaces the selected group; what it held is let go of on the Worker, as the last holder of
  // an earlier dashboard frees all of it.
  void replaceGroup(std::shared_ptr<const Protocols> group);
  // Lets go of a group; the last holder of an earlier dashboard frees it on the Worker.
  void letGo(std::shared_ptr<const Protocols> group);
  // Stores the selected group off the UI thread (storeSelectedProtocol); it stays pending here
  // until it is in the store.
  void storeSelectedGroup();
  // The store of round `round` is over: `stored` when the group is in the store.
  void groupStored(std::uint64_t round, bool stored);

  // The stored group as a restore needs it: whether one is stored, its icon, and the group itself
  // where it is at hand.
  struct StoredGroup {
    bool present = false;
    std::optional<std::string> icon;
    std::shared_ptr<const Protocols> group;
  };
  // Reads the stored group on the Worker (storedGroupRead).
  void readStoredGroup();
  void storedGroupRead(std::uint64_t round, std::uint64_t changes, StoredProtocolRead read);
  // The stored group when it is known without reading it: the one on its way to the store, or
  // what the last read or store left there.
  std::optional<StoredGroup> knownStoredGroup() const;
  void restoreSelectionWith(const StoredGroup& stored);

  // What the store holds under the group as this controller last saw it, with the store's count
  // of changes of the key then (a change since makes it unknown).
  struct SeenStoredGroup {
    bool present = false;
    std::optional<std::string> icon;
    std::uint64_t changes = 0;
  };
  std::optional<SeenStoredGroup> seenStored_;
  bool readingStoredGroup_ = false;
  // A restore asked for while the stored group was read: made once it is.
  bool restoreWaiting_ = false;
  std::uint64_t readRounds_ = 0;

  // A group handed to the store and not yet in it, with the store's count of changes of the key
  // when it was handed over (a clear or another store since makes it out of date).
  struct PendingGroup {
    std::shared_ptr<const Protocols> group;
    std::uint64_t changes = 0;
    std::uint64_t round = 0;
  };
  std::optional<PendingGroup> pendingGroup_;
  std::uint64_t storeRounds_ = 0;

  // The Context's SelectedServer, written only here.
  std::optional<VpnService>& selectedVpnService_;
  std::shared_ptr<const Protocols> selectedProtocol_;
  Context& ctx_;
};

}  // namespace app

// The server selection: the lists' picks, fast connect's winner, the stored selection and its
// refresh from each new dashboard.
#include "app/logic/controllers/server_selection_controller.h"

#include <QPointer>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/core/utils/request_status.h"
#include "app/core/utils/util_services.h"
#include "app/core/utils/worker.h"
#include "app/data/storage/read_effects.h"
#include "app/data/storage/shared_store.h"
#include "app/data/storage/shared_store_models.h"
#include "app/data/storage/storage_keys.h"
#include "app/data/storage/stored_settings_helpers.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/logic/controllers/selected_server.h"
#include "app/logic/controllers/signed_in.h"
#include "app/logic/tunnel_bridge/notification_labels.h"
#include "app/logic/ui/ui_services.h"

namespace app {

namespace {

// Keeps one selected group and one selected server in step with the store and the applied
// dashboard. Picks, fast connect and restores set the group through replaceGroup, while the server
// mostly goes through setVpnService, which stores it at once. The group is written and read in the
// background, so each such job carries a round number and the store's change count, by which a
// late result is recognised and dropped. A restore that arrives during a read waits for
// storedGroupRead to resume it. Groups are shared pointers that may keep a whole dashboard alive,
// so they are dropped through letGo.
constexpr char kProtocolRoute[] = "/PROTOCOL_ROUTE";

void clearFastConnectMarks(SharedStore& store) {
  store.setIsCurrentConfigFastest(false);
  store.setIsCurrentConfigBalancerFastest(false);
}

// A missing configuration and a JSON null compare as equal, since both become null here. Text is
// compared as text and everything else by its serialized form; a switch between text and another
// kind counts as a change whatever the contents.
bool configChanged(const std::optional<RawJson>& a, const std::optional<RawJson>& b) {
  const Json first = a ? a->value() : Json(nullptr);
  const Json second = b ? b->value() : Json(nullptr);
  if (first.is_string() != second.is_string()) return true;
  if (first.is_string()) return first.get<std::string>() != second.get<std::string>();
  return first.dump() != second.dump();
}

// Looks only into the first country: if that one has no servers the result is null, even when a
// second country has some. The pointer leads into `protocol` and is valid only as long as that
// group lives.
const VpnService* firstServer(const Protocols& protocol) {
  if (!protocol.countries || protocol.countries->empty()) return nullptr;
  const auto& servers = protocol.countries->front().servers;
  if (!servers || servers->empty()) return nullptr;
  return &servers->front();
}

}  // namespace

ServerSelectionController::ServerSelectionController(Context& ctx)
    : selectedVpnService_(ctx.get<SelectedServer>().service_), ctx_(ctx) {}

// `group` must be an element of the applied dashboard, because the shared pointer made here keeps
// the dashboard alive and not `group` itself. Only without a dashboard is the group copied.
void ServerSelectionController::selectGroupOfDashboard(const Protocols& group) {
  const std::shared_ptr<const LoginRp> dashboard = ctx_.get<AccountController>().loginRp().share();
  // Shares the dashboard that holds the group (the aliasing constructor): no copy.
  replaceGroup(dashboard ? std::shared_ptr<const Protocols>(dashboard, &group)
                         : std::make_shared<const Protocols>(group));
}

// The new group is in place before the old one is examined. Selecting the same group again
// therefore leaves a second holder, and letGo does not hand it to the Worker.
void ServerSelectionController::replaceGroup(std::shared_ptr<const Protocols> group) {
  letGo(std::exchange(selectedProtocol_, std::move(group)));
}

void ServerSelectionController::letGo(std::shared_ptr<const Protocols> group) {
  // A count of 1 means this parameter is the last holder, so callers must move their pointer in; a
  // copy left behind would hide that. For a group inside a dashboard the count is that of the
  // whole dashboard.
  if (group && group.use_count() == 1) ctx_.get<Worker>().release(std::move(group));
}

void ServerSelectionController::storeSelectedGroup() {
  if (!selectedProtocol_) return;
  const std::uint64_t round = ++storeRounds_;
  // The entry is in place before the store is asked, so the callback finds its round however soon
  // it comes. With two quick stores, rounds 1 and 2, the answer to round 1 finds round 2 pending
  // and is ignored.
  std::optional<PendingGroup> before = std::exchange(
      pendingGroup_,
      PendingGroup{selectedProtocol_, ctx_.get<SharedStore>().selectedProtocolChanges(), round});
  if (before) letGo(std::move(before->group));
  storeSelectedProtocol(ctx_, *this, selectedProtocol_,
                        [this, round](bool stored) { groupStored(round, stored); });
}

void ServerSelectionController::groupStored(std::uint64_t round, bool stored) {
  // A later store or a clear took its place meanwhile.
  if (!pendingGroup_ || pendingGroup_->round != round) return;
  // Taken out of the pending entry first, so that letGo at the end does not count that entry as
  // another holder.
  std::shared_ptr<const Protocols> group = std::move(pendingGroup_->group);
  pendingGroup_.reset();
  // The change count is read afresh, after the write, so that knownStoredGroup can match it later.
  // A failed store leaves the earlier knowledge as it was.
  if (stored)
    seenStored_ =
        SeenStoredGroup{true, group->icon, ctx_.get<SharedStore>().selectedProtocolChanges()};
  letGo(std::move(group));
}

void ServerSelectionController::readStoredGroup() {
  readingStoredGroup_ = true;
  const std::uint64_t round = ++readRounds_;
  // Taken before the read starts, so that any change of the key during the read shows up as a
  // different count.
  const std::uint64_t changes = ctx_.get<SharedStore>().selectedProtocolChanges();
  readSelectedProtocol(ctx_, *this, [this, round, changes](StoredProtocolRead read) {
    storedGroupRead(round, changes, std::move(read));
  });
}

void ServerSelectionController::storedGroupRead(std::uint64_t round, std::uint64_t changes,
                                                StoredProtocolRead read) {
  std::shared_ptr<const Protocols> group =
      read.group ? std::make_shared<const Protocols>(std::move(*read.group)) : nullptr;
  // An optional that was moved from still holds a value, so the remainder is dropped explicitly.
  read.group.reset();
  // Cleared meanwhile (a sign-out): nothing of it is wanted.
  if (round != readRounds_) {
    // The reading and waiting flags are left alone: clear() has already reset them, and a newer
    // read may have set them again.
    letGo(std::move(group));
    return;
  }
  readingStoredGroup_ = false;
  // Stored anew or removed meanwhile, the read is out of date: a waiting restore looks again.
  const bool current = ctx_.get<SharedStore>().selectedProtocolChanges() == changes;
  if (current) {
    applyReadEffects(ctx_, read.effects);
    seenStored_ = SeenStoredGroup{group != nullptr, group ? group->icon : std::nullopt, changes};
    // The stored selection until a dashboard is applied, unless a group was chosen meanwhile.
    if (group && !selectedProtocol_) replaceGroup(group);
  }
  // The flag is lowered before restoring, because restoreSelection may raise it again when it has
  // to start another read. A current read goes straight to restoreSelectionWith and so cannot
  // start a loop of reads.
  if (std::exchange(restoreWaiting_, false)) {
    if (current)
      restoreSelectionWith(
          StoredGroup{group != nullptr, group ? group->icon : std::nullopt, group});
    else
      restoreSelection();
  } else if (current && group && selectedProtocol_ == group) {
    // Announced only when this read supplied the selected group; a restore sends its own signal.
    emit selectionChanged();
  }
  // If the group became the selected one, this only drops a reference; otherwise the unused group
  // is freed on the Worker.
  letGo(std::move(group));
}

ServerSelectionController::~ServerSelectionController() {
  // The program ends before the Worker's result came back: stored here, at once, rather than
  // lost, unless a clear or another store came in since.
  if (!pendingGroup_) return;
  // An equal change count means nobody has written or removed the key since the group was handed
  // over. The catch is needed because an exception leaving a destructor would end the program.
  try {
    if (ctx_.get<SharedStore>().selectedProtocolChanges() == pendingGroup_->changes)
      setSelectedProtocol(ctx_, *pendingGroup_->group);
  } catch (const std::exception&) {
  }
}

void ServerSelectionController::onInit() {
  auto& store = ctx_.get<SharedStore>();
  if (store.holds(storage_keys::kSelectedProtocol))
    readStoredGroup();
  else
    seenStored_ = SeenStoredGroup{false, std::nullopt, store.selectedProtocolChanges()};
  // A stored value of the wrong kind reads as nothing stored.
  try {
    // Besides selecting the server, this writes it back to the store and emits the signal,
    // possibly before the group has been read.
    if (auto server = getSelectedVpnService(ctx_)) setVpnService(*server);
  } catch (const std::exception&) {
  }
}

void ServerSelectionController::clear() {
  // A read under way belongs to the account that went.
  ++readRounds_;
  readingStoredGroup_ = false;
  restoreWaiting_ = false;
  seenStored_.reset();
  replaceGroup(nullptr);
  // The pending entry must go too, or the destructor could still write the group and groupStored
  // would accept a late answer. It often holds the same group as the selection, so it is here, at
  // the second drop, that the last reference may reach letGo.
  if (pendingGroup_) letGo(std::move(pendingGroup_->group));
  pendingGroup_.reset();
  selectedVpnService_.reset();
  emit selectionChanged();
}

void ServerSelectionController::requestProtocolChange() {
  auto* navigator = ctx_.find<Navigator>();
  if (!isLoadingOrConnected(ctx_.get<ConnectionController>().vpnStatus())) {
    if (navigator) navigator->toNamed(kProtocolRoute);
    return;
  }
  auto* dialogs = ctx_.find<Dialogs>();
  if (!dialogs) return;
  const auto& services = ctx_.get<UtilServices>();
  // The dialog can outlive this controller, so its callback goes through a guarded pointer and
  // looks the navigator up again.
  QPointer<ServerSelectionController> self(this);
  dialogs->showConfirmationDialog(
      translateWithArgument(services, "changeVpnMessage", services.translate("homeProtocol")),
      services.translate("disconnect"),
      [self](DialogHandle& dialog) {
        if (!self) return;
        self->confirmProtocolChange();
        dialog.close();
        if (auto* navigator = self->ctx_.find<Navigator>()) navigator->toNamed(kProtocolRoute);
      },
      15);
}

void ServerSelectionController::confirmProtocolChange() {
  // The tunnel may have stopped by itself while the dialog was open, so its state is asked again
  // here. Only when there was nothing left to disconnect are the servers fetched.
  if (ctx_.get<ConnectionController>().disconnectIfStillActive()) return;
  startDetached(ctx_.get<AccountController>().fetchData(
      {.navigate = false, .refreshServers = true, .showLoading = false}));
}

void ServerSelectionController::storeSelection() {
  if (selectedVpnService_) setSelectedVpnService(ctx_, *selectedVpnService_);
  storeSelectedGroup();
}

void ServerSelectionController::connectSucceeded() {
  if (isUserLogin(ctx_)) storeSelection();
}

void ServerSelectionController::dashboardApplied(bool refreshServers, bool reconnectIfPossible) {
  if (!refreshServers) {
    restoreSelection();
  } else if (!refreshSelectedServer(reconnectIfPossible)) {
    ctx_.get<AccountController>().selectedServerGone();
  }
}

void ServerSelectionController::setVpnService(const VpnService& server) {
  // Stored before it is selected: if the write throws, the selection is unchanged and no signal
  // goes out.
  setSelectedVpnService(ctx_, server);
  selectedVpnService_ = server;
  emit selectionChanged();
}

void ServerSelectionController::selectServer(const VpnService& server) {
  clearFastConnectMarks(ctx_.get<SharedStore>());
  // Picking the selected server again touches neither the tunnel nor the store, but the signal
  // still goes out because the cleared marks may have changed what is shown.
  if (selectedVpnService_ && server.id == selectedVpnService_->id) {
    emit selectionChanged();
    return;
  }
  ctx_.get<ConnectionController>().selectionChanged();
  setVpnService(server);
}

void ServerSelectionController::selectProtocol(std::shared_ptr<const Protocols> protocol) {
  clearFastConnectMarks(ctx_.get<SharedStore>());
  setProtocol(std::move(protocol));
}

void ServerSelectionController::setProtocol(std::shared_ptr<const Protocols> protocol) {
  if (!protocol) return;
  replaceGroup(std::move(protocol));
  storeSelectedGroup();
  if (const VpnService* first = firstServer(*selectedProtocol_)) setVpnService(*first);
  emit selectionChanged();
}

void ServerSelectionController::setSortedVpnService(const VpnService& winner) {
  const auto& dashboard = ctx_.get<AccountController>().loginRp();
  if (dashboard && dashboard->data && dashboard->data->services) {
    auto& store = ctx_.get<SharedStore>();
    for (const Protocols& group : *dashboard->data->services) {
      if (!group.countries) continue;
      for (const CountryServices& country : *group.countries) {
        if (!country.servers) continue;
        for (const VpnService& server : *country.servers) {
          if (server.id != winner.id) continue;
          // The break below leaves only the server loop, so the search goes on and a later match
          // replaces an earlier one: with the id in groups 0 and 2, group 2 ends up selected. The
          // server is stored here at once, the group only by a later storeSelection.
          setVpnService(server);
          selectGroupOfDashboard(group);
          store.setIsCurrentConfigFastest(true);
          store.setIsCurrentConfigBalancerFastest(false);
          break;
        }
      }
    }
  }
  emit selectionChanged();
}

std::string ServerSelectionController::getCountryName(const CountryServices* vpnService) {
  if (!vpnService) return countryLabelOf(ctx_, selectedVpnService_);
  if (vpnService->countryNameTranslations) {
    if (auto name = translatedCountryName(ctx_, vpnService->countryNameTranslations->value()))
      return *name;
    if (vpnService->name && !vpnService->name->empty()) return *vpnService->name;
  }
  return "Other";
}

std::optional<ServerSelectionController::StoredGroup> ServerSelectionController::knownStoredGroup()
    const {
  // A group still on its way to the store is the stored one.
  if (pendingGroup_) return StoredGroup{true, pendingGroup_->group->icon, pendingGroup_->group};
  const SharedStore& store = ctx_.get<SharedStore>();
  // Only presence and icon are remembered, so the group pointer stays null and a caller that needs
  // the whole group has to read it.
  if (seenStored_ && seenStored_->changes == store.selectedProtocolChanges())
    return StoredGroup{seenStored_->present, seenStored_->icon, nullptr};
  // Removed (a clear) since.
  if (!store.holds(storage_keys::kSelectedProtocol)) return StoredGroup{};
  return std::nullopt;
}

void ServerSelectionController::restoreSelection() {
  if (readingStoredGroup_) {
    restoreWaiting_ = true;
    return;
  }
  const std::optional<StoredGroup> stored = knownStoredGroup();
  const auto& dashboard = ctx_.get<AccountController>().loginRp();
  const bool noGroups = !dashboard || !dashboard->data || !dashboard->data->services ||
                        dashboard->data->services->empty();
  // Not known here, or needed whole (a dashboard without groups keeps the stored one): read on
  // the Worker first.
  if (!stored || (stored->present && !stored->group && noGroups)) {
    // Raised before the read so that storedGroupRead takes up this restore when the result
    // arrives.
    restoreWaiting_ = true;
    readStoredGroup();
    return;
  }
  restoreSelectionWith(*stored);
}

void ServerSelectionController::restoreSelectionWith(const StoredGroup& stored) {
  const auto& dashboard = ctx_.get<AccountController>().loginRp();
  const Data* data = dashboard && dashboard->data ? &*dashboard->data : nullptr;
  // Gives `services` something to refer to when the dashboard has none, and so has to live as long
  // as that reference.
  const std::vector<Protocols> none;
  const std::vector<Protocols>& services = data && data->services ? *data->services : none;
  std::optional<VpnService> storedServer;
  try {
    storedServer = getSelectedVpnService(ctx_);
  } catch (const std::exception&) {
  }
  if (!stored.present) {
    if (!services.empty()) selectGroupOfDashboard(services.front());
    bool found = false;
    for (const Protocols& protocol : services) {
      if (!protocol.countries) continue;
      for (const CountryServices& country : *protocol.countries) {
        if (!country.servers || country.servers->empty()) continue;
        if (storedServer) {
          setVpnService(*storedServer);
        } else {
          // Assigned directly, not through setVpnService: a default nobody picked is not written
          // to the store.
          selectedVpnService_ = country.servers->front();
        }
        getCountryName();
        found = true;
        break;
      }
      if (found) break;
    }
  } else {
    // Groups are matched by icon, the first match winning; two groups without an icon also match.
    // Failing that, the first group is taken, and with no groups at all the stored one, which
    // restoreSelection has made sure is at hand.
    const Protocols* chosen = nullptr;
    for (const Protocols& protocol : services) {
      if (protocol.icon == stored.icon) {
        chosen = &protocol;
        break;
      }
    }
    if (!chosen && !services.empty()) chosen = &services.front();
    if (chosen)
      selectGroupOfDashboard(*chosen);
    else
      replaceGroup(stored.group);
    // The stored server is used as it was stored, without looking it up in the dashboard;
    // refreshSelectedServer is what takes over newer data.
    if (storedServer) {
      setVpnService(*storedServer);
    } else if (const VpnService* first =
                   selectedProtocol_ ? firstServer(*selectedProtocol_) : nullptr) {
      setVpnService(*first);
    }
  }
  emit selectionChanged();
}

bool ServerSelectionController::refreshSelectedServer(bool reconnectIfPossible) {
  // The caller treats false as a server that is gone, so having no group or no server selected is
  // reported the same way.
  if (!selectedProtocol_ || !selectedVpnService_) return false;
  const auto& dashboard = ctx_.get<AccountController>().loginRp();
  const Data* data = dashboard && dashboard->data ? &*dashboard->data : nullptr;
  if (!data || !data->services) return false;
  const Protocols* found = nullptr;
  for (const Protocols& protocol : *data->services) {
    if (protocol.icon == selectedProtocol_->icon) {
      found = &protocol;
      break;
    }
  }
  if (!found) {
    // The selected server's whole group is gone: a connection to it ends, as one to a server
    // missing from its group does.
    ctx_.get<ConnectionController>().selectedServerWithdrawn();
    return false;
  }
  bool matched = false;
  if (found->countries) {
    for (const CountryServices& country : *found->countries) {
      if (!country.servers) continue;
      for (const VpnService& server : *country.servers) {
        // The selection is checked on each pass, since a reconnect or signal from an earlier match
        // may have cleared it.
        if (!selectedVpnService_ || server.id != selectedVpnService_->id) continue;
        matched = true;
        auto& connection = ctx_.get<ConnectionController>();
        // Compared before the selection is overwritten, as afterwards both sides would be the
        // same. An unchanged configuration still goes through when a reconnect is pending and
        // allowed.
        if (configChanged(server.authorizationString, selectedVpnService_->authorizationString) ||
            (connection.pendingReconnect() && reconnectIfPossible)) {
          // The connection reads its server from SelectedServer, so the new one must be there
          // before the reconnect is asked for.
          selectedVpnService_ = server;
          connection.reconnectForRefreshedServer(reconnectIfPossible);
        }
        setSelectedVpnService(ctx_, server);
        selectedVpnService_ = server;
        getCountryName();
        emit selectionChanged();
        break;
      }
    }
  }
  // From here the selection shares the new dashboard, and the previous one can be freed. `found`
  // stays valid because it points into the new one.
  selectGroupOfDashboard(*found);
  if (!matched) {
    const VpnService* first = firstServer(*found);
    if (!first) return false;
    // The tunnel to the vanished server is stopped before another is selected; the replacement is
    // not connected from here.
    ctx_.get<ConnectionController>().disconnectIfStillActive();
    setVpnService(*first);
  }
  // Where groups share an id, the first of them becomes the selected one, even if the icon matched
  // a later one.
  for (const Protocols& candidate : *data->services) {
    if (candidate.id == found->id) {
      selectGroupOfDashboard(candidate);
      break;
    }
  }
  emit selectionChanged();
  return true;
}

}  // namespace app

#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data/models/dashboard_items.h"
#include "app/data/models/protocols.h"
#include "app/data/models/vpn_service.h"
#include "app/logic/tunnel_bridge/still_wanted.h"

namespace app {

class Context;

// Fast connect: measuring the servers marked for the user's provider one after another (or
// handing them all to one Xray balancer) and connecting to the fastest; also the delay badges
// of the server list. A search belongs to the connection generation it began in: a stop, a
// cancel or a sign-out ends it. Lives in the Context.
class FastConnectController : public QObject {
  Q_OBJECT

 public:
  explicit FastConnectController(Context& ctx);
  ~FastConnectController() override;

  // Draws the balancer's fallback index; seeded in tests.
  std::function<std::size_t(std::size_t)> pickIndex;

  const std::vector<VpnService>& fastConnectCandidates() const { return fastConnectCandidates_; }
  bool cancelPinging() const { return cancelPinging_; }
  double pingProgress() const { return pingProgress_; }
  double pingedCount() const { return pingedCount_; }
  const std::optional<ISP>& internetProviderType() const { return internetProviderType_; }
  const std::map<std::string, int>& servicePings() const { return servicePings_; }
  int getServicePing(const VpnService& server) const;

  // The fast-connect entry: with a provider it is stored, without one the stored one is used.
  void prepareForCheckingConnection(std::optional<ISP> provider = std::nullopt,
                                    bool navigate = true);
  // One run; with a server it measures only that server for the server list.
  void handleServerRealPingDelay(bool handleWithCoreRule = false,
                                 std::optional<bool> navigate = std::nullopt,
                                 std::optional<VpnService> vpnService = std::nullopt);
  void makeTempFromAllServices();
  QCoro::Task<> getRealPing(std::size_t next = 0,
                            std::optional<VpnService> vpnService = std::nullopt);
  void resetPingingThings();
  // The user's cancel of a search (leaving the progress screen, the connecting button): the
  // run and the country measurements stop now; answers still on their way are ignored.
  void cancelFastConnect();
  // Measures a country's Xray servers in batches of three, each wait bounded by 12 s; never more
  // than three measurements of one call are in flight.
  QCoro::Task<> pingCountry(CountryServices country);
  // Ends the search and the country measurements under way, and forgets the candidates (a
  // cleared cache, a new session).
  void reset();

 signals:
  // The servers' delays and the search's progress.
  void delaysChanged();

 private:
  friend class FastConnectControllerTestAccess;

  QCoro::Task<std::optional<std::int64_t>> measure(VpnService server, StillWanted stillWanted);
  // Asked by a measurement when its WARP registration answers: it is still wanted while this
  // controller is there and the run and the connection generation, those given, are current.
  StillWanted wantedWhile(std::optional<std::uint64_t> run,
                          std::optional<std::uint64_t> generation);
  struct CountrySlots;
  QCoro::Task<> pingOneService(VpnService server, std::shared_ptr<CountrySlots> pool);
  void finishSequentialRun();
  void connectBalancer(std::optional<bool> navigate);
  // Ends the fast-connect search and the country measurements under way.
  void endMeasurements();

  std::vector<VpnService> fastConnectCandidates_;
  bool cancelPinging_ = false;
  double pingProgress_ = 0;
  double pingedCount_ = 0;
  std::optional<ISP> internetProviderType_;
  std::map<std::string, int> servicePings_;
  // The fast-connect search and the country measurements stop when this moves on.
  std::uint64_t fastConnectRunId_ = 0;
  // A sequential fast-connect search is under way (from its schedule to its last answer).
  bool searching_ = false;

  Context& ctx_;
};

}  // namespace app

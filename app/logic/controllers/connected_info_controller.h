#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

#include "app/data/network/owned_transports.h"

namespace app {

class Context;

// What the home screen shows while connected: the public address, the connected server's delay
// and the connected time. It follows the connection's signals (wired at start, see
// controller_registration.h) and reads its status and generation; a lookup or probe that
// answers for a connection that has gone is dropped. Lives in the Context.
class ConnectedInfoController : public QObject {
  Q_OBJECT

 public:
  explicit ConnectedInfoController(Context& ctx);
  ~ConnectedInfoController() override;

  const std::optional<std::string>& publicIp() const { return publicIp_; }
  bool isFetchingPublicIp() const { return isFetchingPublicIp_; }
  int connectedServerPing() const { return connectedServerPing_; }
  bool isPingingConnectedServer() const { return isPingingConnectedServer_; }
  std::uint64_t timerLoopId() const { return timerLoopId_; }
  bool isTimerRunning() const { return isTimerRunning_; }
  const std::string& connectedTime() const { return connectedTime_; }

  QCoro::Task<> fetchPublicIp();
  QCoro::Task<> pingConnectedServer();
  // One step of the connected-time ticker; `newId` starts a new loop.
  void timer(std::optional<std::uint64_t> loopId = std::nullopt,
             std::optional<std::uint64_t> newId = std::nullopt);

  // The tunnel came up: the address and the delay are looked up unless known, and the
  // connected-time ticker starts unless it runs.
  void tunnelUp();
  // The tunnel went: the address and the delay are forgotten, and the ticker stops.
  void tunnelGone();
  // The connected-time ticker starts unless it runs; stopTimer ends it at its next step.
  void startTimer();
  void stopTimer() { isTimerRunning_ = false; }

 signals:
  // The public address and the connected server's delay.
  void changed();
  // The connected-time text, once a second while connected.
  void connectedTimeChanged();

 private:
  friend class ConnectedInfoControllerTestAccess;

  void resetConnectedTime();

  std::optional<std::string> publicIp_;
  bool isFetchingPublicIp_ = false;
  int connectedServerPing_ = -2;
  bool isPingingConnectedServer_ = false;
  // Identity of the current connected-time loop: every new loop takes the next number, so an
  // older loop can never share it.
  std::uint64_t timerLoopId_ = 0;
  bool isTimerRunning_ = false;
  std::string connectedTime_ = "0:00:00";

  Context& ctx_;
  // The pools of the public-address lookups and delay probes, one per lookup so that it connects
  // through the tunnel now up; closed when the controller goes.
  OwnedTransports lookupTransports_;
};

}  // namespace app

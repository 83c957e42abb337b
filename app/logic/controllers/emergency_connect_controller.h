#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>

namespace app {

class Context;

// What a press of the emergency button came to: ignored while an earlier press runs, nothing
// when the configuration does not decode, the tunnel stopped, or the emergency connect sent
// (and whether it failed).
enum class EmergencyOutcome { ignored, nothing, stopped, connected, connectFailed };

// The emergency connection: connects with the downloaded emergency configuration, or stops the
// tunnel that is being made or up. The tunnel itself (its generation, its stop, its status)
// stays the connection controller's, which this asks. Lives in the Context.
class EmergencyConnectController : public QObject {
  Q_OBJECT

 public:
  explicit EmergencyConnectController(Context& ctx) : ctx_(ctx) {}

  // A press's sequence runs; another press is ignored meanwhile.
  bool busy() const { return busy_; }
  // Connects with the emergency configuration while idle, stops the tunnel while it is being
  // made or up. One press at a time: a press while the previous one's sequence runs is
  // ignored, so a double press sends one connect.
  QCoro::Task<EmergencyOutcome> toggleEmergencyVpn();
  // The emergency configuration arrived: the emergency button may show now.
  void emergencyConfigArrived() { emit configArrived(); }

 signals:
  void configArrived();

 private:
  QCoro::Task<EmergencyOutcome> runEmergencyToggle();

  Context& ctx_;
  bool busy_ = false;
};

}  // namespace app

#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include "app/core/constant/enums.h"
#include "app/core/constant/hex_color.h"
#include "app/logic/controllers/connection_controller.h"

namespace app {

class Context;

// What the emergency connect button shows for a tunnel status.
struct EmergencyLook {
  enum class Content { progress, stop, connect };
  Argb background;
  Content content;
  bool operator==(const EmergencyLook&) const = default;
};

inline constexpr Argb kEmergencyIdleColor = 0xFFC10101;
inline constexpr Argb kEmergencyActiveColor = 0xFF1A9D10;

// Shown while a configuration is there and no connection of the user's own server is in use or
// being made, or while the emergency connection is in use.
bool emergencyButtonVisible(const QString& forceConfig, bool isConnectedNormalVpn,
                            bool isConnectedToForceVpn);
EmergencyLook emergencyLookFor(ReqStatus status);

// The emergency connect button's side of the view: whether it is shown and how, and its press,
// handed to EmergencyConnectController::toggleEmergencyVpn; a failed connect shows the failure
// toast. Lives in the Context.
class EmergencyConnect : public QObject {
  Q_OBJECT

 public:
  explicit EmergencyConnect(Context& context) : context_(context) {}

  // Whether the button is shown now, and how.
  bool visible() const;
  EmergencyLook look() const;
  // A press's sequence runs; another press is ignored meanwhile.
  bool busy() const;

  QCoro::Task<> press();

 signals:
  // A press ended; the frames refresh.
  void pressFinished();

 private:
  Context& context_;
};

}  // namespace app

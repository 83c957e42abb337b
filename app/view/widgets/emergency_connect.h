#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "app/core/constant/enums.h"
#include "app/core/constant/hex_color.h"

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

// The configuration text of the downloaded value: trimmed, decoded from Base64, the bytes read
// as UTF-8. Nothing when either decoding fails.
std::optional<std::string> decodeForceConfig(const QString& forceConfig);

// The press of the emergency connect button: connects with the emergency configuration while
// idle, stops the tunnel while it is being made or up. One press at a time: a press while the
// previous one's sequence runs is ignored, so a double press sends one connect. Lives in the
// Context.
class EmergencyConnect : public QObject {
  Q_OBJECT

 public:
  explicit EmergencyConnect(Context& context) : context_(context) {}

  // Whether the button is shown now, and how.
  bool visible() const;
  EmergencyLook look() const;
  bool busy() const { return busy_; }

  QCoro::Task<> press();

 signals:
  // A press ended; the frames refresh.
  void pressFinished();

 private:
  QCoro::Task<> run();

  Context& context_;
  bool busy_ = false;
};

}  // namespace app

#pragma once

#include <QObject>
#include <cstddef>
#include <cstdint>

namespace messaging {
class BinaryMessenger;
}

namespace app {

// The connection states that the Windows program sends on "v2ray_events", as a signal that any
// number of receivers may follow.
class ConnectionStateStream : public QObject {
  Q_OBJECT

 public:
  // Installs the message handler on "v2ray_events" (replacing any earlier one). It must be
  // removed, or the stream kept, for as long as the messenger delivers messages.
  void listen(messaging::BinaryMessenger& messenger);

  // A message: a success envelope holding a 32- or 64-bit integer is announced; anything else
  // (empty, undecodable, another value) is dropped.
  void receive(const uint8_t* message, std::size_t size);

 signals:
  void stateReceived(qint64 code);
};

}  // namespace app

/*
 * Takes the state messages from the messenger, unpacks the integer in them and emits it as a
 * signal.
 */
#include "app/logic/tunnel_bridge/connection_state_stream.h"

#include <QPointer>

#include "app/logic/tunnel_bridge/conf.h"
#include "app/logic/tunnel_bridge/method_call.h"
#include "messaging/binary_messenger.h"
#include "messaging/standard_codec.h"

namespace app {

void ConnectionStateStream::listen(messaging::BinaryMessenger& messenger) {
  messenger.SetMessageHandler(
      conf::kConnectionEventStreamV2Ray,
      [stream = QPointer<ConnectionStateStream>(this)](const uint8_t* message, std::size_t size,
                                                       messaging::BinaryReply reply) {
        if (stream) stream->receive(message, size);
        if (reply) reply(nullptr, 0);  // states carry no answer
      });
}

void ConnectionStateStream::receive(const uint8_t* message, std::size_t size) {
  if (!message || size == 0) return;
  const auto envelope = messaging::StandardMethodCodec::DecodeEnvelope(message, size);
  if (!envelope) return;
  // An error envelope holds the other alternative and gives null here, so it is dropped.
  const auto* value = std::get_if<messaging::EncodableValue>(&*envelope);
  if (!value) return;
  if (const auto code = integerValue(*value)) emit stateReceived(*code);
}

}  // namespace app

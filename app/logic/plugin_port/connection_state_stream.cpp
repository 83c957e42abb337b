/*
 * Receives the connection states the other side pushes over the messenger and emits each as an
 * integer signal. Messages that are empty, cannot be decoded, report an error or hold no integer
 * are dropped silently.
 */
#include "app/logic/plugin_port/connection_state_stream.h"

#include <QPointer>

#include "app/logic/plugin_port/conf.h"
#include "app/logic/plugin_port/method_call.h"
#include "engine/binary_messenger.h"
#include "engine/standard_codec.h"

namespace app {

void ConnectionStateStream::listen(engine::BinaryMessenger& messenger) {
  messenger.SetMessageHandler(
      conf::kConnectionEventStreamV2Ray,
      [stream = QPointer<ConnectionStateStream>(this)](const uint8_t* message, std::size_t size,
                                                       engine::BinaryReply reply) {
        // The messenger may keep this handler longer than the stream lives; the QPointer turns
        // null then, and the message is still answered.
        if (stream) stream->receive(message, size);
        if (reply) reply(nullptr, 0);  // states carry no answer
      });
}

void ConnectionStateStream::receive(const uint8_t* message, std::size_t size) {
  if (!message || size == 0) return;
  const auto envelope = engine::StandardMethodCodec::DecodeEnvelope(message, size);
  if (!envelope) return;
  // An error envelope holds the other alternative, so this gives null for it.
  const auto* value = std::get_if<engine::EncodableValue>(&*envelope);
  if (!value) return;
  if (const auto code = integerValue(*value)) emit stateReceived(*code);
}

}  // namespace app

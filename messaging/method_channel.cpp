/*
 * Carries method calls over the messenger in both directions. An incoming message becomes a
 * decoded call plus a result object that owns the reply; an outgoing call is encoded and sent, and
 * its reply bytes are decoded before the caller's handler sees them.
 */
#include "messaging/method_channel.h"

#include <utility>

namespace messaging {

void MethodChannel::SetMethodCallHandler(MethodCallHandler handler) {
  if (!handler) {
    messenger_.SetMessageHandler(name_, nullptr);
    return;
  }
  messenger_.SetMessageHandler(name_, [handler = std::move(handler)](
                                          const uint8_t* message, size_t size, BinaryReply reply) {
    // Made before decoding, so the early return below still destroys an object that owns the
    // reply.
    auto result = std::make_unique<MethodResult>(std::move(reply));
    auto call = StandardMethodCodec::DecodeMethodCall(message, size);
    if (!call) return;  // `result` answers "not implemented" as it goes
    handler(*call, std::move(result));
  });
}

void MethodChannel::InvokeMethod(const std::string& method, EncodableValue arguments,
                                 ReplyHandler on_reply) const {
  auto bytes = StandardMethodCodec::EncodeMethodCall({method, std::move(arguments)});
  BinaryReply reply;
  // Without a handler `reply` stays empty, and a reply's bytes are never decoded here.
  if (on_reply) {
    reply = [on_reply = std::move(on_reply)](const uint8_t* data, size_t size) {
      auto decoded = StandardMethodCodec::DecodeEnvelope(data, size);
      if (!decoded) {
        on_reply(MethodError{"malformed_reply", "the reply could not be decoded", {}});
        return;
      }
      on_reply(std::move(*decoded));
    };
  }
  messenger_.Send(name_, bytes.data(), bytes.size(), std::move(reply));
}

}  // namespace messaging

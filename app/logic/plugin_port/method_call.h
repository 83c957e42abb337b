#pragma once

#include <qcoro/qcorotask.h>

#include <stdexcept>
#include <string>

#include "engine/method_channel.h"
#include "engine/standard_codec.h"

namespace app {

// A method call that did not succeed: an error reply (its code and message) or a method the
// other side does not implement (code "not_implemented"). what() is "<code>: <message>".
class ChannelError : public std::runtime_error {
 public:
  ChannelError(std::string code, std::string message);

  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  std::string code_;
  std::string message_;
};

// Calls a method and waits for its reply on the application thread, where the messenger
// delivers replies. Coroutine rule: see the README, "Developers".
QCoro::Task<engine::MethodReply> invokeMethod(engine::MethodChannel channel, const char* method,
                                              engine::EncodableValue arguments = {});

// The value of a success reply; throws ChannelError for any other reply.
QCoro::Task<engine::EncodableValue> invokeMethodValue(engine::MethodChannel channel,
                                                      const char* method,
                                                      engine::EncodableValue arguments = {});

// Sends a call whose reply nobody reads.
void invokeMethodUnanswered(const engine::MethodChannel& channel, const std::string& method,
                            engine::EncodableValue arguments = {});

// The argument [text]. Coroutine rule: see the README, "Developers".
engine::EncodableValue textArgument(std::string text);

// An integer of the codec (32- or 64-bit), else none.
std::optional<int64_t> integerValue(const engine::EncodableValue& value);

}  // namespace app

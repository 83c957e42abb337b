#pragma once

#include <qcoro/qcorotask.h>

#include <stdexcept>
#include <string>

#include "messaging/method_channel.h"
#include "messaging/standard_codec.h"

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
QCoro::Task<messaging::MethodReply> invokeMethod(messaging::MethodChannel channel,
                                                 const char* method,
                                                 messaging::EncodableValue arguments = {});

// The value of a success reply; throws ChannelError for any other reply.
QCoro::Task<messaging::EncodableValue> invokeMethodValue(messaging::MethodChannel channel,
                                                         const char* method,
                                                         messaging::EncodableValue arguments = {});

// Sends a call whose reply nobody reads.
void invokeMethodUnanswered(const messaging::MethodChannel& channel, const std::string& method,
                            messaging::EncodableValue arguments = {});

// The argument [text]. Coroutine rule: see the README, "Developers".
messaging::EncodableValue textArgument(std::string text);

// An integer of the codec (32- or 64-bit), else none.
std::optional<int64_t> integerValue(const messaging::EncodableValue& value);

}  // namespace app

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "messaging/binary_messenger.h"
#include "messaging/method_result.h"
#include "messaging/standard_codec.h"

namespace messaging {

// A named channel of method calls on one side of the messenger, in the standard method
// encoding.
class MethodChannel {
 public:
  using MethodCallHandler =
      std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;
  using ReplyHandler = std::function<void(MethodReply reply)>;

  MethodChannel(BinaryMessenger& messenger, std::string name)
      : messenger_(messenger), name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  // Installs the handler (replacing any earlier one); an empty handler removes it. A message
  // that does not decode as a method call is answered "not implemented".
  void SetMethodCallHandler(MethodCallHandler handler);

  // Calls a method on the other side. A reply that does not decode is reported as an error
  // with the code "malformed_reply".
  void InvokeMethod(const std::string& method, EncodableValue arguments,
                    ReplyHandler on_reply = nullptr) const;

 private:
  BinaryMessenger& messenger_;
  std::string name_;
};

}  // namespace messaging

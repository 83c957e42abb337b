#pragma once

#include <atomic>
#include <string>

#include "messaging/binary_messenger.h"
#include "messaging/encodable_value.h"

namespace messaging {

// The answer to one method call: success with a value, an error with a code and a message, or
// not implemented. Only the first answer is sent; it may come from any thread. A result that is
// dropped unanswered answers "not implemented", so the caller is never left waiting.
class MethodResult {
 public:
  explicit MethodResult(BinaryReply reply) : reply_(std::move(reply)) {}
  ~MethodResult();
  MethodResult(const MethodResult&) = delete;
  MethodResult& operator=(const MethodResult&) = delete;

  void Success(const EncodableValue& value = {});
  void Error(const std::string& code, const std::string& message);
  void NotImplemented();

 private:
  bool Claim() { return !answered_.exchange(true); }

  BinaryReply reply_;
  std::atomic<bool> answered_{false};
};

}  // namespace messaging

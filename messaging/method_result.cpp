/*
 * Each answer must first win an atomic exchange, so a later one returns before encoding anything;
 * the destructor simply makes a last attempt.
 */
#include "messaging/method_result.h"

#include "messaging/standard_codec.h"

namespace messaging {

MethodResult::~MethodResult() { NotImplemented(); }

void MethodResult::Success(const EncodableValue& value) {
  if (!Claim()) return;
  auto bytes = StandardMethodCodec::EncodeSuccessEnvelope(value);
  if (reply_) reply_(bytes.data(), bytes.size());
}

void MethodResult::Error(const std::string& code, const std::string& message) {
  if (!Claim()) return;
  auto bytes = StandardMethodCodec::EncodeErrorEnvelope(code, message);
  if (reply_) reply_(bytes.data(), bytes.size());
}

void MethodResult::NotImplemented() {
  if (!Claim()) return;
  // Zero bytes are what DecodeEnvelope reads as "not implemented".
  if (reply_) reply_(nullptr, 0);
}

}  // namespace messaging

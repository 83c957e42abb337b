/*
 * Each answer must first pass Claim and sends nothing when refused. The destructor takes the same
 * path, so a result destroyed while Claim still grants sends the empty not-implemented reply.
 */
#include "engine/method_result.h"

#include "engine/standard_codec.h"

namespace engine {

MethodResult::~MethodResult() { NotImplemented(); }

void MethodResult::Success(const EncodableValue& value) {
  if (!Claim()) return;
  auto bytes = StandardMethodCodec::EncodeSuccessEnvelope(value);
  reply_(bytes.data(), bytes.size());
}

void MethodResult::Error(const std::string& code, const std::string& message) {
  if (!Claim()) return;
  auto bytes = StandardMethodCodec::EncodeErrorEnvelope(code, message);
  reply_(bytes.data(), bytes.size());
}

void MethodResult::NotImplemented() {
  if (!Claim()) return;
  reply_(nullptr, 0);
}

}  // namespace engine

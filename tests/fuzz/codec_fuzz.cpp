// The standard message and method codec's decoders: what the other side of a channel sends.
#include <cstddef>
#include <cstdint>

#include "messaging/standard_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  messaging::StandardMessageCodec::Decode(data, size);
  messaging::StandardMethodCodec::DecodeMethodCall(data, size);
  messaging::StandardMethodCodec::DecodeEnvelope(data, size);
  return 0;
}

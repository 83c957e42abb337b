// The standard message and method codec's decoders: what the other side of a channel sends.
#include <cstddef>
#include <cstdint>

#include "engine/standard_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::StandardMessageCodec::Decode(data, size);
  engine::StandardMethodCodec::DecodeMethodCall(data, size);
  engine::StandardMethodCodec::DecodeEnvelope(data, size);
  return 0;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "messaging/encodable_value.h"

namespace messaging {

// The UI engine's standard message encoding. Every value is a type byte followed by its
// payload; sizes use one byte below 254, else 254 + 16 bits or 255 + 32 bits; numbers are
// little-endian and doubles are aligned to 8 bytes from the start of the message.
class StandardMessageCodec {
 public:
  static std::vector<uint8_t> Encode(const EncodableValue& value);
  // Empty when the bytes are not exactly one well-formed value.
  static std::optional<EncodableValue> Decode(const uint8_t* data, size_t size);
  static std::optional<EncodableValue> Decode(const std::vector<uint8_t>& bytes) {
    return Decode(bytes.data(), bytes.size());
  }
};

struct MethodCall {
  std::string method;
  EncodableValue arguments;
};

struct MethodError {
  std::string code;
  std::string message;
  EncodableValue details;
};

struct NotImplementedReply {};

// What came back for a method call: success with a value, an error, or "not implemented"
// (an empty reply).
using MethodReply = std::variant<EncodableValue, MethodError, NotImplementedReply>;

// Method calls and their reply envelopes on top of the message codec.
class StandardMethodCodec {
 public:
  static std::vector<uint8_t> EncodeMethodCall(const MethodCall& call);
  static std::optional<MethodCall> DecodeMethodCall(const uint8_t* data, size_t size);

  static std::vector<uint8_t> EncodeSuccessEnvelope(const EncodableValue& value = {});
  static std::vector<uint8_t> EncodeErrorEnvelope(const std::string& code,
                                                  const std::string& message,
                                                  const EncodableValue& details = {});
  // An empty reply decodes as not implemented; malformed bytes give nothing.
  static std::optional<MethodReply> DecodeEnvelope(const uint8_t* data, size_t size);
};

}  // namespace messaging

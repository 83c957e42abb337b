#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace messaging {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
// Maps keep the order in which their entries were written or read.
using EncodableMap = std::vector<std::pair<EncodableValue, EncodableValue>>;
using ByteList = std::vector<uint8_t>;

using EncodableVariant = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string,
                                      ByteList, EncodableList, EncodableMap>;

// A value of the standard method codec: null, boolean, 32- or 64-bit integer, double, text,
// byte list, list or map.
class EncodableValue : public EncodableVariant {
 public:
  using EncodableVariant::EncodableVariant;
  EncodableValue() = default;
  // Without this a string literal would silently become a boolean.
  EncodableValue(const char* text) : EncodableVariant(std::string(text)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(*this); }

  template <class T>
  const T* As() const {
    return std::get_if<T>(static_cast<const EncodableVariant*>(this));
  }

  friend bool operator==(const EncodableValue& a, const EncodableValue& b) {
    return static_cast<const EncodableVariant&>(a) == static_cast<const EncodableVariant&>(b);
  }
};

}  // namespace messaging

#pragma once

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>

namespace app {

// A box key: an unsigned 32-bit integer or a UTF-8 text of at most 255 bytes.
using BoxKey = std::variant<std::uint32_t, std::string>;

// A value of one of the store's other types (byte and typed lists, lists, maps, object
// references, date-times, big integers): checked against the format when read, and kept as its
// type byte and payload. Nothing in the program reads these.
struct BoxOtherValue {
  std::uint8_t type = 0;
  std::string payload;
  bool operator==(const BoxOtherValue&) const = default;
};

// The values a box file can hold: none, integer, real, boolean, text and the other types.
// The program itself writes only texts.
using BoxValue =
    std::variant<std::monostate, std::int64_t, double, bool, std::string, BoxOtherValue>;

// The order of keys in an open box: integer keys first, ascending, then text keys compared by
// their UTF-16 code units.
struct BoxKeyLess {
  bool operator()(const BoxKey& a, const BoxKey& b) const;
};

// Any failure of a box operation.
class BoxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A box file whose frames pass their checksum but cannot be understood (unknown key kind or
// value type, a key running past its frame, a value that does not decrypt).
class BoxFormatError : public BoxError {
 public:
  using BoxError::BoxError;
};

// Another process holds the box's lock file.
class BoxLockedError : public BoxError {
 public:
  using BoxError::BoxError;
};

}  // namespace app

/*
 * Writes a tree of values as bytes and reads it back. Writer appends to one vector and Reader
 * moves one cursor; both recurse through Value for lists and maps, so their type tags, size forms
 * and padding must stay in step. The public functions add the framing: a call is a name followed
 * by its arguments, and a reply starts with a byte telling success from error. Decoding checks
 * lengths against the bytes left, and a failed read, leftover bytes or exhausted memory gives
 * nothing instead of a partial value.
 */
#include "messaging/standard_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace messaging {
namespace {

// These numbers are the wire format, so changing one breaks the exchange with the other side.
// Reader refuses a tag that is not listed.
enum Type : uint8_t {
  kNull = 0,
  kTrue = 1,
  kFalse = 2,
  kInt32 = 3,
  kInt64 = 4,
  kFloat64 = 6,
  kString = 7,
  kUint8List = 8,
  kList = 12,
  kMap = 13,
};

// Deeper nesting than this is refused rather than risking the stack on hostile input.
constexpr int kMaxDepth = 128;

// Appends to a vector owned by the caller, which may already hold an envelope byte; padding counts
// that byte too.
class Writer {
 public:
  explicit Writer(std::vector<uint8_t>& out) : out_(out) {}

  void Byte(uint8_t b) { out_.push_back(b); }

  template <class T>
  void Raw(T v) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) {
      for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    }
    out_.insert(out_.end(), bytes, bytes + sizeof(T));
  }

  // Sizes 0 to 253 fit in the first byte, as 254 and 255 announce the longer forms. A size of 253
  // is one byte, while 300 becomes 254, 0x2c, 0x01.
  void Size(size_t size) {
    if (size < 254) {
      Byte(static_cast<uint8_t>(size));
    } else if (size <= 0xffff) {
      Byte(254);
      Raw(static_cast<uint16_t>(size));
    } else {
      Byte(255);
      Raw(static_cast<uint32_t>(size));
    }
  }

  // Pads with zeros up to a multiple of `alignment`. In a success envelope holding a double, the
  // kind and the type tag fill bytes 0 and 1, six zeros follow, and the number starts at byte 8.
  void Align(size_t alignment) {
    while (out_.size() % alignment != 0) Byte(0);
  }

  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + size);
  }

  void Value(const EncodableValue& value) {
    // The held alternative picks the Write overload; lists and maps come back here for their
    // items.
    std::visit([this](const auto& v) { Write(v); }, static_cast<const EncodableVariant&>(value));
  }

 private:
  void Write(std::monostate) { Byte(kNull); }
  void Write(bool b) { Byte(b ? kTrue : kFalse); }
  void Write(int32_t i) {
    Byte(kInt32);
    Raw(i);
  }
  void Write(int64_t i) {
    Byte(kInt64);
    Raw(i);
  }
  void Write(double d) {
    Byte(kFloat64);
    Align(8);
    Raw(d);
  }
  void Write(const std::string& s) {
    Byte(kString);
    // The length counts bytes, not characters, and no terminator is written.
    Size(s.size());
    Bytes(s.data(), s.size());
  }
  void Write(const ByteList& bytes) {
    Byte(kUint8List);
    Size(bytes.size());
    Bytes(bytes.data(), bytes.size());
  }
  void Write(const EncodableList& list) {
    Byte(kList);
    Size(list.size());
    for (const auto& item : list) Value(item);
  }
  void Write(const EncodableMap& map) {
    Byte(kMap);
    // Counts pairs, not values: a map of 3 entries is followed by 6 values, each key before its
    // value.
    Size(map.size());
    for (const auto& [key, value] : map) {
      Value(key);
      Value(value);
    }
  }

  std::vector<uint8_t>& out_;
};

// A cursor over bytes it does not own. `pos_` never passes `size_`, so `size_ - pos_` cannot wrap
// around; each new read must keep to that. A failed read may leave the cursor partway, so the
// caller has to give up on the message.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return pos_ == size_; }

  bool Byte(uint8_t& b) {
    if (pos_ >= size_) return false;
    b = data_[pos_++];
    return true;
  }

  template <class T>
  bool Raw(T& v) {
    if (size_ - pos_ < sizeof(T)) return false;
    uint8_t bytes[sizeof(T)];
    // Copied bytewise because the position, or the message buffer itself, may not be aligned for
    // T.
    std::memcpy(bytes, data_ + pos_, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) {
      for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
    }
    std::memcpy(&v, bytes, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }

  bool Size(size_t& size) {
    uint8_t b;
    if (!Byte(b)) return false;
    if (b < 254) {
      size = b;
    } else if (b == 254) {
      uint16_t s;
      if (!Raw(s)) return false;
      // A longer form is accepted for a small size too: 254, 5, 0 reads as 5.
      size = s;
    } else {
      uint32_t s;
      if (!Raw(s)) return false;
      size = s;
    }
    return true;
  }

  bool Align(size_t alignment) {
    size_t mod = pos_ % alignment;
    if (mod == 0) return true;
    // At position 2 with alignment 8 this skips 6 bytes. The padding's content is not checked.
    size_t skip = alignment - mod;
    if (size_ - pos_ < skip) return false;
    pos_ += skip;
    return true;
  }

  // Hands out a pointer into the message without copying; it is valid only as long as the message,
  // so callers copy from it at once.
  bool Bytes(size_t count, const uint8_t*& start) {
    if (size_ - pos_ < count) return false;
    start = data_ + pos_;
    pos_ += count;
    return true;
  }

  // Reserves room for at most as many items as the rest of the message can still fill, after
  // the slots the enclosing lists and maps have reserved: nested containers that each claim a
  // huge count share one budget, so the reservations together stay within the message's size.
  template <class Items>
  size_t Reserve(Items& items, size_t claimed, size_t min_item_size) {
    const size_t remaining = size_ - pos_;
    // With 100 bytes left and 40 promised, 60 are free: a map claiming 50 pairs of at least 2
    // bytes reserves 30 slots and raises the promise to 100. The container still grows past its
    // reservation if more items really arrive.
    const size_t free = remaining > promised_ ? remaining - promised_ : 0;
    const size_t count = std::min(claimed, free / min_item_size);
    items.reserve(count);
    promised_ += count * min_item_size;
    return count;
  }

  // One reserved slot is being filled: its bytes are no longer promised.
  void Fill(size_t min_item_size) { promised_ -= std::min(promised_, min_item_size); }

  // Reads one value and, for containers, everything inside it. `out` is assigned only once the
  // value is complete, so a failure leaves it unchanged.
  bool Value(EncodableValue& out, int depth = 0) {
    // The outermost value has depth 0, so a list at depth 128 is still read, but an item inside it
    // is refused.
    if (depth > kMaxDepth) return false;
    uint8_t type;
    if (!Byte(type)) return false;
    switch (type) {
      case kNull:
        out = EncodableValue();
        return true;
      case kTrue:
        out = true;
        return true;
      case kFalse:
        out = false;
        return true;
      case kInt32: {
        int32_t v;
        if (!Raw(v)) return false;
        out = v;
        return true;
      }
      case kInt64: {
        int64_t v;
        if (!Raw(v)) return false;
        out = v;
        return true;
      }
      case kFloat64: {
        double v;
        if (!Align(8) || !Raw(v)) return false;
        out = v;
        return true;
      }
      case kString: {
        size_t n;
        const uint8_t* p;
        if (!Size(n) || !Bytes(n, p)) return false;
        out = std::string(reinterpret_cast<const char*>(p), n);
        return true;
      }
      case kUint8List: {
        size_t n;
        const uint8_t* p;
        if (!Size(n) || !Bytes(n, p)) return false;
        out = ByteList(p, p + n);
        return true;
      }
      case kList: {
        size_t n;
        // Every item takes at least one byte: a count beyond the rest is malformed.
        if (!Size(n) || n > size_ - pos_) return false;
        EncodableList list;
        const size_t reserved = Reserve(list, n, 1);
        for (size_t i = 0; i < n; ++i) {
          // Only the first `reserved` items hold a promise. It is released before the item is
          // read, so containers nested in that item can count on its bytes.
          if (i < reserved) Fill(1);
          EncodableValue item;
          if (!Value(item, depth + 1)) return false;
          list.push_back(std::move(item));
        }
        out = std::move(list);
        return true;
      }
      case kMap: {
        size_t n;
        // A pair takes at least two bytes, so 7 remaining bytes allow at most 3 pairs. Dividing
        // the rest, rather than doubling `n`, cannot overflow.
        if (!Size(n) || n > (size_ - pos_) / 2) return false;
        EncodableMap map;
        const size_t reserved = Reserve(map, n, 2);
        for (size_t i = 0; i < n; ++i) {
          if (i < reserved) Fill(2);
          EncodableValue key, value;
          if (!Value(key, depth + 1) || !Value(value, depth + 1)) return false;
          // Pairs are appended in message order, and a repeated key is not looked for here.
          map.emplace_back(std::move(key), std::move(value));
        }
        out = std::move(map);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  size_t promised_ = 0;  // bytes that reserved but unfilled slots will take at least
};

// Memory that runs out while decoding makes the bytes undecodable, like malformed ones.
template <class Decode>
auto Guarded(Decode decode) -> decltype(decode()) {
  // A container throws length_error when asked to grow beyond its maximum size. Other exceptions
  // pass through.
  try {
    return decode();
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

}  // namespace

std::vector<uint8_t> StandardMessageCodec::Encode(const EncodableValue& value) {
  std::vector<uint8_t> out;
  Writer(out).Value(value);
  return out;
}

std::optional<EncodableValue> StandardMessageCodec::Decode(const uint8_t* data, size_t size) {
  // A null pointer with size zero goes on to the reader, which fails at the missing type byte and
  // also gives nothing.
  if (data == nullptr && size != 0) return std::nullopt;
  return Guarded([&]() -> std::optional<EncodableValue> {
    Reader reader(data, size);
    EncodableValue value;
    if (!reader.Value(value) || !reader.AtEnd()) return std::nullopt;
    return value;
  });
}

std::vector<uint8_t> StandardMethodCodec::EncodeMethodCall(const MethodCall& call) {
  std::vector<uint8_t> out;
  Writer writer(out);
  // Name and arguments follow each other with no count or leading byte, and share one writer so
  // that padding is measured from the start of the message.
  writer.Value(EncodableValue(call.method));
  writer.Value(call.arguments);
  return out;
}

std::optional<MethodCall> StandardMethodCodec::DecodeMethodCall(const uint8_t* data, size_t size) {
  if (data == nullptr) return std::nullopt;
  return Guarded([&]() -> std::optional<MethodCall> {
    Reader reader(data, size);
    EncodableValue name, arguments;
    if (!reader.Value(name) || !name.As<std::string>()) return std::nullopt;
    // The arguments must be present even when there are none to pass: a null value then takes
    // their place as one byte.
    if (!reader.Value(arguments) || !reader.AtEnd()) return std::nullopt;
    return MethodCall{*name.As<std::string>(), std::move(arguments)};
  });
}

std::vector<uint8_t> StandardMethodCodec::EncodeSuccessEnvelope(const EncodableValue& value) {
  // The leading 0 marks success and must be in the vector before the value is written, since it
  // shifts the padding.
  std::vector<uint8_t> out{0};
  Writer(out).Value(value);
  return out;
}

std::vector<uint8_t> StandardMethodCodec::EncodeErrorEnvelope(const std::string& code,
                                                              const std::string& message,
                                                              const EncodableValue& details) {
  std::vector<uint8_t> out{1};
  Writer writer(out);
  writer.Value(EncodableValue(code));
  writer.Value(EncodableValue(message));
  writer.Value(details);
  return out;
}

std::optional<MethodReply> StandardMethodCodec::DecodeEnvelope(const uint8_t* data, size_t size) {
  // Tested before the null check, because NotImplemented replies with a null pointer and size
  // zero.
  if (size == 0) return MethodReply(NotImplementedReply{});
  if (data == nullptr) return std::nullopt;
  return Guarded([&]() -> std::optional<MethodReply> {
    Reader reader(data, size);
    uint8_t kind = 0;
    if (!reader.Byte(kind)) return std::nullopt;
    if (kind == 0) {
      EncodableValue value;
      if (!reader.Value(value) || !reader.AtEnd()) return std::nullopt;
      return MethodReply(std::move(value));
    }
    if (kind == 1) {
      EncodableValue code, message, details;
      if (!reader.Value(code) || !code.As<std::string>()) return std::nullopt;
      // A null message is accepted and becomes an empty string below, whereas the code must be a
      // string.
      if (!reader.Value(message) || !(message.IsNull() || message.As<std::string>()))
        return std::nullopt;
      if (!reader.Value(details) || !reader.AtEnd()) return std::nullopt;
      const auto* text = message.As<std::string>();
      return MethodReply(
          MethodError{*code.As<std::string>(), text ? *text : std::string(), std::move(details)});
    }
    // A leading byte other than 0 or 1 is malformed.
    return std::nullopt;
  });
}

}  // namespace messaging

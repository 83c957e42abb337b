/*
 * Turns one key and an optional text into a checksummed frame, and turns bytes back into a key and
 * a typed value. Decoding checks the length, then the checksum, then the key, then decrypts if
 * there is a cipher, and only then reads the value. Types the program does not use go through a
 * walker that measures and checks them so their bytes can be kept. Damage found before the
 * checksum passes gives no frame, while content that is not understood after it throws. Both
 * directions must agree on layout, seed and byte order.
 */
#include "app/data/storage/box/box_frame.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

#include "app/core/utils/crypto.h"

namespace app {

// The seed is computed from the member, not the moved-from parameter, which works because key is
// declared before crcSeed in the struct. The size check runs after both are set.
BoxCipher::BoxCipher(std::string key32)
    : key(std::move(key32)), crcSeed(crypto::crc32(crypto::sha256(key))) {
  if (key.size() != 32) throw BoxError("box key must be 32 bytes");
}

namespace box_frame {
namespace {

// These numbers are stored in box files, so changing one would make existing boxes unreadable or
// misread.
constexpr std::uint8_t kIntKey = 0;
constexpr std::uint8_t kTextKey = 1;
constexpr std::uint8_t kTypeNull = 0;
constexpr std::uint8_t kTypeInt = 1;
constexpr std::uint8_t kTypeDouble = 2;
constexpr std::uint8_t kTypeBool = 3;
constexpr std::uint8_t kTypeString = 4;

// Lowest byte first, whatever the machine's own order: 300 (0x012C) becomes 2C 01 00 00.
void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Starts from the highest byte and shifts down to the lowest. The cast to unsigned char stops
// bytes of 0x80 and above from being sign-extended. The caller must have checked that 4 bytes are
// there.
std::uint32_t getU32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// Gathers the 8 bytes into an integer and reinterprets the bits, which avoids any alignment need
// on p.
double getF64(const char* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(p[i]);
  return std::bit_cast<double>(bits);
}

// The store's other value types. Their payloads: a count (4 bytes), then per item a 64-bit
// number (integer and real lists), a byte (byte and boolean lists), a counted text (text list),
// a typed value (list), a typed key and value (map), or, for object references, a box name
// (one byte of length) and then keys; a date-time is a 64-bit number, one with a time zone a
// number and a byte; a big integer a byte of length and its decimal digits.
constexpr std::uint8_t kTypeByteList = 5;
constexpr std::uint8_t kTypeIntList = 6;
constexpr std::uint8_t kTypeDoubleList = 7;
constexpr std::uint8_t kTypeBoolList = 8;
constexpr std::uint8_t kTypeStringList = 9;
constexpr std::uint8_t kTypeList = 10;
constexpr std::uint8_t kTypeMap = 11;
constexpr std::uint8_t kTypeObjectRefs = 12;
constexpr std::uint8_t kTypeDateTime = 16;
constexpr std::uint8_t kTypeBigInt = 17;
constexpr std::uint8_t kTypeDateTimeWithZone = 18;
// Bounds the recursion of ValueWalker, so a deeply nested list cannot exhaust the stack. The
// outermost value has depth 0, so depth 64 still passes and 65 throws.
constexpr int kMaxValueDepth = 64;

// Walks a typed value of the format from `pos`, checking that it lies within `v`; returns the
// position after it.
class ValueWalker {
 public:
  explicit ValueWalker(std::string_view v) : v_(v) {}

  // Expects pos at a type byte and moves past it; each branch then returns the position after its
  // payload, which is where the next item of an enclosing list starts.
  std::size_t typed(std::size_t pos, int depth) {
    if (depth > kMaxValueDepth) throw BoxFormatError("box value nested too deeply");
    need(pos, 1);
    const auto type = static_cast<std::uint8_t>(v_[pos++]);
    switch (type) {
      case kTypeNull:
        return pos;
      case kTypeInt:
      case kTypeDouble:
      case kTypeDateTime:
        return need(pos, 8);
      case kTypeBool:
        return need(pos, 1);
      case kTypeString:
        return text(pos);
      case kTypeDateTimeWithZone:
        return need(pos, 9);
      case kTypeBigInt: {
        need(pos, 1);
        // The length is a single byte, so it is read unsigned: 200 digits must not turn into a
        // negative number.
        const auto n = static_cast<unsigned char>(v_[pos]);
        return need(pos + 1, n);
      }
      case kTypeByteList:
      case kTypeBoolList:
        return items(pos, 1);
      case kTypeIntList:
      case kTypeDoubleList:
        return items(pos, 8);
      case kTypeStringList: {
        const std::uint32_t n = count(pos);
        pos += 4;
        // A false count cannot keep this running for long: each text takes at least its 4 count
        // bytes, so the walk soon runs out of data and throws.
        for (std::uint32_t i = 0; i < n; ++i) pos = text(pos);
        return pos;
      }
      case kTypeList:
      case kTypeMap: {
        const std::uint32_t n = count(pos);
        pos += 4;
        for (std::uint32_t i = 0; i < n; ++i) {
          pos = typed(pos, depth + 1);
          // A map item is two typed values in a row. One integer key with a null value takes 1
          // type byte, 4 count bytes, 9 for the key and 1 for the value, 15 in all.
          if (type == kTypeMap) pos = typed(pos, depth + 1);
        }
        return pos;
      }
      case kTypeObjectRefs: {
        const std::uint32_t n = count(pos);
        pos += 4;
        // The box name comes once, before the keys, so even an empty reference list must carry its
        // length byte.
        need(pos, 1);
        const auto nameLength = static_cast<unsigned char>(v_[pos]);
        pos = need(pos + 1, nameLength);
        for (std::uint32_t i = 0; i < n; ++i) pos = key(pos);
        return pos;
      }
      default:
        throw BoxFormatError("unknown box value type " + std::to_string(type));
    }
  }

 private:
  // The position after `n` bytes at `pos`; throws when they run past the value.
  std::size_t need(std::size_t pos, std::size_t n) const {
    // Written as a subtraction because pos + n could wrap around; the first test keeps the
    // subtraction from going below zero.
    if (pos > v_.size() || v_.size() - pos < n)
      throw BoxFormatError("box value runs past its frame");
    return pos + n;
  }
  std::uint32_t count(std::size_t pos) const {
    need(pos, 4);
    return getU32(v_.data() + pos);
  }
  // The count covers only the text bytes. With a count of 3 at position 1, the text starts at 5
  // and the result is 8.
  std::size_t text(std::size_t pos) const { return need(pos + 4, count(pos)); }
  std::size_t items(std::size_t pos, std::size_t width) const {
    const std::uint32_t n = count(pos);
    // Dividing keeps n times width from overflowing where size_t has 32 bits. The space still
    // includes the 4 count bytes, so need does the exact check: with 19 bytes left and width 8, a
    // count of 2 passes here (19 / 8 = 2) but needs 16 of the remaining 15 and throws there.
    if (n > (v_.size() - pos) / width) throw BoxFormatError("box value runs past its frame");
    return need(pos + 4, static_cast<std::size_t>(n) * width);
  }
  // The same key layout as in a frame: a kind byte, then 4 bytes, or a length byte and the text.
  std::size_t key(std::size_t pos) const {
    need(pos, 1);
    const auto kind = static_cast<std::uint8_t>(v_[pos]);
    if (kind == kIntKey) return need(pos + 1, 4);
    if (kind == kTextKey) {
      need(pos + 1, 1);
      return need(pos + 2, static_cast<unsigned char>(v_[pos + 1]));
    }
    throw BoxFormatError("unknown box key kind " + std::to_string(kind));
  }

  // Not owned: the bytes must outlive the walker.
  std::string_view v_;
};

// The largest magnitude a 64-bit integer kept as a double can have: 2^63.
constexpr double kTwoTo63 = 9223372036854775808.0;

// Takes the type byte and payload, already decrypted. Texts and other payloads are copied out, so
// the result does not depend on v.
BoxValue decodeValue(std::string_view v) {
  if (v.empty()) throw BoxFormatError("box value without a type");
  const auto type = static_cast<std::uint8_t>(v[0]);
  const std::string_view payload = v.substr(1);
  auto need = [&](std::size_t n) {
    if (payload.size() < n)
      throw BoxFormatError("box value of type " + std::to_string(type) + " runs past its frame");
  };
  switch (type) {
    case kTypeNull:
      return std::monostate{};
    case kTypeInt: {
      need(8);
      const double d = getF64(payload.data());
      // Converting anything outside the 64-bit range would be undefined.
      if (!std::isfinite(d) || d < -kTwoTo63 || d >= kTwoTo63)
        throw BoxFormatError("box integer outside the 64-bit range");
      // The fraction is dropped, so 2.9 becomes 2. The range is closed below and open above,
      // because a 64-bit integer holds -2^63 but not 2^63.
      return static_cast<std::int64_t>(d);
    }
    case kTypeDouble:
      need(8);
      return getF64(payload.data());
    case kTypeBool:
      need(1);
      return payload[0] != 0;
    case kTypeString: {
      need(4);
      const std::uint32_t n = getU32(payload.data());
      // Checked a second time now that the count is known; the first check covered only the count
      // itself.
      need(4 + static_cast<std::size_t>(n));
      return std::string(payload.substr(4, n));
    }
    default: {
      // The walker starts at the type byte, so its end includes it. A date-time ends at 9, and the
      // 8 bytes after the type are kept as the payload.
      const std::size_t end = ValueWalker(v).typed(0, 0);
      return BoxOtherValue{type, std::string(v.substr(1, end - 1))};
    }
  }
}

}  // namespace

// Integer key 7 with the text "hi" and no cipher gives 4 length, 1 kind, 4 key, 1 type, 4 count, 2
// text and 4 checksum bytes: 20. Deleting the same key gives 13.
QByteArray encode(const BoxKey& key, const std::optional<std::string>& text,
                  const BoxCipher* cipher, const RandomSource& random) {
  std::string body;
  putU32(body, 0);  // length, filled in below
  if (const auto* k = std::get_if<std::uint32_t>(&key)) {
    body.push_back(static_cast<char>(kIntKey));
    putU32(body, *k);
  } else {
    const auto& s = std::get<std::string>(key);
    if (s.size() > 255)
      throw BoxError("box text key longer than 255 bytes (" + std::to_string(s.size()) + ")");
    body.push_back(static_cast<char>(kTextKey));
    body.push_back(static_cast<char>(s.size()));
    body += s;
  }
  if (text) {
    std::string typed;
    typed.push_back(static_cast<char>(kTypeString));
    putU32(typed, static_cast<std::uint32_t>(text->size()));
    typed += *text;
    // The type and count are encrypted along with the text, while the key stays readable in the
    // file.
    if (cipher) {
      const std::string iv = random(16);
      const auto encrypted = crypto::aesCbcEncrypt(cipher->key, iv, typed);
      // The IV length is checked because decode takes exactly the first 16 bytes as the IV; any
      // other length would shift the encrypted bytes.
      if (!encrypted || iv.size() != 16) throw BoxError("box value encryption failed");
      body += iv;
      body += *encrypted;
    } else {
      body += typed;
    }
  }
  // Counts the 4 checksum bytes that are not there yet. The length is filled in before the
  // checksum is computed, so the checksum covers it too.
  const auto total = static_cast<std::uint32_t>(body.size() + 4);
  for (int i = 0; i < 4; ++i) body[i] = static_cast<char>((total >> (8 * i)) & 0xff);
  putU32(body, crypto::crc32(body, cipher ? cipher->crcSeed : 0));
  return QByteArray(body.data(), static_cast<qsizetype>(body.size()));
}

std::optional<Frame> decode(const QByteArray& data, qsizetype offset, const BoxCipher* cipher) {
  const qsizetype remaining = data.size() - offset;
  if (remaining < 4) return std::nullopt;
  const char* p = data.constData() + offset;
  const std::uint32_t length = getU32(p);
  // Must come before the checksum is read, since that position is derived from this length. The
  // least possible frame is 8 bytes, the length and the checksum.
  if (length < 8 || static_cast<qsizetype>(length) > remaining) return std::nullopt;
  const std::string_view frame(p, length);
  const std::uint32_t stored = getU32(p + length - 4);
  if (crypto::crc32(frame.substr(0, length - 4), cipher ? cipher->crcSeed : 0) != stored)
    return std::nullopt;

  // Leaves out the length and the checksum: the 20-byte frame above has 12 inner bytes, with the
  // 7-byte value starting at 5.
  const std::string_view inner = frame.substr(4, length - 8);
  if (inner.empty()) throw BoxFormatError("box frame without a key kind");
  Frame out;
  out.length = length;
  std::size_t pos = 1;
  const auto kind = static_cast<std::uint8_t>(inner[0]);
  if (kind == kIntKey) {
    if (inner.size() < 5) throw BoxFormatError("box key runs past its frame");
    out.key = getU32(inner.data() + 1);
    pos = 5;
  } else if (kind == kTextKey) {
    if (inner.size() < 2) throw BoxFormatError("box key runs past its frame");
    const auto n = static_cast<unsigned char>(inner[1]);
    if (inner.size() < 2u + n) throw BoxFormatError("box key runs past its frame");
    // The length byte may be 0, which gives an empty text key.
    out.key = std::string(inner.substr(2, n));
    pos = 2u + n;
  } else {
    throw BoxFormatError("unknown box key kind " + std::to_string(kind));
  }
  const std::string_view value = inner.substr(pos);
  // Nothing after the key marks a deletion. This is tested before the cipher, because delete
  // frames carry no IV even in an encrypted box.
  if (value.empty()) return out;
  if (cipher) {
    if (value.size() < 16) throw BoxFormatError("encrypted box value without its IV");
    const auto plain = crypto::aesCbcDecrypt(cipher->key, value.substr(0, 16), value.substr(16));
    if (!plain) throw BoxFormatError("box value does not decrypt");
    out.value = decodeValue(*plain);
  } else {
    out.value = decodeValue(value);
  }
  return out;
}

}  // namespace box_frame
}  // namespace app

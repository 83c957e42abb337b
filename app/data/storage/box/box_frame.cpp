#include "app/data/storage/box/box_frame.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "app/core/utils/crypto.h"

namespace app {

BoxCipher::BoxCipher(std::string key32)
    : key(std::move(key32)), crcSeed(crypto::crc32(crypto::sha256(key))) {
  if (key.size() != 32) throw BoxError("box key must be 32 bytes");
}

namespace box_frame {
namespace {

constexpr std::uint8_t kIntKey = 0;
constexpr std::uint8_t kTextKey = 1;
constexpr std::uint8_t kTypeNull = 0;
constexpr std::uint8_t kTypeInt = 1;
constexpr std::uint8_t kTypeDouble = 2;
constexpr std::uint8_t kTypeBool = 3;
constexpr std::uint8_t kTypeString = 4;

void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint32_t getU32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

double getF64(const char* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(p[i]);
  return std::bit_cast<double>(bits);
}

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
    case kTypeInt:
      need(8);
      return static_cast<std::int64_t>(getF64(payload.data()));
    case kTypeDouble:
      need(8);
      return getF64(payload.data());
    case kTypeBool:
      need(1);
      return payload[0] != 0;
    case kTypeString: {
      need(4);
      const std::uint32_t n = getU32(payload.data());
      need(4 + static_cast<std::size_t>(n));
      return std::string(payload.substr(4, n));
    }
    default:
      throw BoxFormatError("unknown box value type " + std::to_string(type));
  }
}

}  // namespace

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
    if (cipher) {
      const std::string iv = random(16);
      const auto encrypted = crypto::aesCbcEncrypt(cipher->key, iv, typed);
      if (!encrypted || iv.size() != 16) throw BoxError("box value encryption failed");
      body += iv;
      body += *encrypted;
    } else {
      body += typed;
    }
  }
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
  if (length < 8 || static_cast<qsizetype>(length) > remaining) return std::nullopt;
  const std::string_view frame(p, length);
  const std::uint32_t stored = getU32(p + length - 4);
  if (crypto::crc32(frame.substr(0, length - 4), cipher ? cipher->crcSeed : 0) != stored)
    return std::nullopt;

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
    out.key = std::string(inner.substr(2, n));
    pos = 2u + n;
  } else {
    throw BoxFormatError("unknown box key kind " + std::to_string(kind));
  }
  const std::string_view value = inner.substr(pos);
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

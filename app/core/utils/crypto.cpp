#include "app/core/utils/crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <simdjson.h>
#include <zlib.h>

// SSE2 is part of every 64-bit x86 processor.
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define HEX_WITH_SSE2 1
#else
#define HEX_WITH_SSE2 0
#endif

#include <QByteArray>
#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

namespace app::crypto {
namespace {

struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

const EVP_CIPHER* aesCipher(std::size_t keyLength, bool ctr) {
  switch (keyLength) {
    case 16:
      return ctr ? EVP_aes_128_ctr() : EVP_aes_128_cbc();
    case 24:
      return ctr ? EVP_aes_192_ctr() : EVP_aes_192_cbc();
    case 32:
      return ctr ? EVP_aes_256_ctr() : EVP_aes_256_cbc();
    default:
      return nullptr;
  }
}

std::optional<std::string> run(const EVP_CIPHER* cipher, bool encrypt, bool padding,
                               std::string_view key, std::string_view iv, std::string_view input) {
  if (!cipher || iv.size() != 16) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, v, encrypt ? 1 : 0) != 1)
    return std::nullopt;
  EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);
  std::string out(input.size() + 32, '\0');
  int written = 0;
  int total = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1)
    return std::nullopt;
  total = written;
  if (EVP_CipherFinal_ex(ctx.get(), o + total, &written) != 1) return std::nullopt;
  total += written;
  out.resize(static_cast<std::size_t>(total));
  return out;
}

std::string digest(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), out, &length, md, nullptr) != 1)
    throw std::runtime_error("digest failed");
  return std::string(reinterpret_cast<char*>(out), length);
}

}  // namespace

std::optional<std::string> aesCbcEncrypt(std::string_view key, std::string_view iv,
                                         std::string_view plain) {
  return run(aesCipher(key.size(), false), true, true, key, iv, plain);
}

std::optional<std::string> aesCbcDecrypt(std::string_view key, std::string_view iv,
                                         std::string_view cipher) {
  return run(aesCipher(key.size(), false), false, true, key, iv, cipher);
}

std::optional<std::string> aesCtr(std::string_view key, std::string_view iv,
                                  std::string_view data) {
  return run(aesCipher(key.size(), true), true, false, key, iv, data);
}

bool aesCtrInPlace(std::string_view key, std::string_view iv, std::string& data) {
  const EVP_CIPHER* cipher = aesCipher(key.size(), true);
  if (!cipher || iv.size() != 16) return false;
  std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr,
                                 reinterpret_cast<const unsigned char*>(key.data()),
                                 reinterpret_cast<const unsigned char*>(iv.data())) != 1)
    return false;
  // Counter mode is a stream: OpenSSL reads and writes the same bytes, in pieces that fit its int.
  auto* bytes = reinterpret_cast<unsigned char*>(data.data());
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  for (std::size_t done = 0; done < data.size(); done += kPiece) {
    const int size = static_cast<int>(std::min(kPiece, data.size() - done));
    int written = 0;
    if (EVP_EncryptUpdate(ctx.get(), bytes + done, &written, bytes + done, size) != 1 ||
        written != size)
      return false;
  }
  return true;
}

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

char* writeHex(const unsigned char* bytes, std::size_t size, char* out) {
  for (std::size_t i = 0; i < size; ++i) {
    *out++ = kHexDigits[bytes[i] >> 4];
    *out++ = kHexDigits[bytes[i] & 0x0f];
  }
  return out;
}

}  // namespace

std::optional<std::string> aesCtrPaddedHex(std::string_view key, std::string_view iv,
                                           std::string_view data) {
  const EVP_CIPHER* cipher = aesCipher(key.size(), true);
  if (!cipher || iv.size() != 16) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr,
                                 reinterpret_cast<const unsigned char*>(key.data()),
                                 reinterpret_cast<const unsigned char*>(iv.data())) != 1)
    return std::nullopt;
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  const std::size_t pad = 16 - data.size() % 16;
  std::string out((data.size() + pad) * 2, '\0');
  char* at = out.data();
  // Counter mode is a stream: the text in pieces, then its padding, read as one input.
  constexpr std::size_t kPiece = 16 * 1024;
  unsigned char block[kPiece];
  const auto encryptInto = [&](const unsigned char* in, std::size_t size) {
    int written = 0;
    if (EVP_EncryptUpdate(ctx.get(), block, &written, in, static_cast<int>(size)) != 1 ||
        static_cast<std::size_t>(written) != size)
      return false;
    at = writeHex(block, size, at);
    return true;
  };
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  for (std::size_t done = 0; done < data.size(); done += kPiece) {
    if (!encryptInto(in + done, std::min(kPiece, data.size() - done))) return std::nullopt;
  }
  unsigned char padding[16];
  std::fill(padding, padding + pad, static_cast<unsigned char>(pad));
  if (!encryptInto(padding, pad)) return std::nullopt;
  return out;
}

std::string pkcs7Pad(std::string_view data) {
  const std::size_t pad = 16 - data.size() % 16;
  std::string out(data);
  out.append(pad, static_cast<char>(pad));
  return out;
}

namespace {

// The length of the padding at the end of the data, or 0 when it is malformed.
std::size_t pkcs7PaddingOf(std::string_view data) {
  if (data.empty() || data.size() % 16 != 0) return 0;
  const auto pad = static_cast<unsigned char>(data.back());
  if (pad == 0 || pad > 16) return 0;
  for (std::size_t i = data.size() - pad; i < data.size(); ++i)
    if (static_cast<unsigned char>(data[i]) != pad) return 0;
  return pad;
}

}  // namespace

std::optional<std::string> pkcs7Unpad(std::string_view data) {
  const std::size_t pad = pkcs7PaddingOf(data);
  if (pad == 0) return std::nullopt;
  return std::string(data.substr(0, data.size() - pad));
}

bool pkcs7UnpadInPlace(std::string& data) {
  const std::size_t pad = pkcs7PaddingOf(data);
  if (pad == 0) return false;
  data.resize(data.size() - pad);
  return true;
}

std::string sha256(std::string_view data) { return digest(EVP_sha256(), data); }

std::string randomBytes(std::size_t count) {
  std::string out(count, '\0');
  if (count &&
      RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("secure random source failed");
  return out;
}

std::uint32_t crc32(std::string_view data, std::uint32_t seed) {
  uLong crc = seed;
  const auto* p = reinterpret_cast<const Bytef*>(data.data());
  std::size_t left = data.size();
  while (left > 0) {  // zlib takes lengths as uInt
    const auto chunk = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    crc = ::crc32(crc, p, chunk);
    p += chunk;
    left -= chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

std::string toHexLower(std::string_view bytes) {
  std::string out(bytes.size() * 2, '\0');
  writeHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data());
  return out;
}

namespace {

// The value of each hexadecimal digit; 0x10 and above for any other byte.
constexpr std::array<std::uint8_t, 256> kNibbles = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(0xff);
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  return table;
}();

// Decodes `size` bytes from twice as many digits; false when a pair is not hexadecimal. Every
// pair is decoded and the bad digits gathered and looked at once: no branch per byte.
bool decodeHexTable(const unsigned char* in, std::size_t size, unsigned char* out) {
  unsigned bad = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned hi = kNibbles[in[2 * i]];
    const unsigned lo = kNibbles[in[2 * i + 1]];
    bad |= hi | lo;
    out[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return bad <= 0x0f;
}

#if HEX_WITH_SSE2
// The values of 16 digits; `bad` gathers all ones in each lane that holds no digit. A byte minus
// '0' is a digit's value when it is at most 9 (as an unsigned byte); a byte with bit 5 set (the
// lower case of a letter) minus 'a' is a letter's value less 10 when it is at most 5.
__m128i hexValues(__m128i digits, __m128i& bad) {
  const __m128i digit = _mm_sub_epi8(digits, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
  const __m128i letter =
      _mm_sub_epi8(_mm_or_si128(digits, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
  bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_or_si128(isDigit, isLetter), _mm_set1_epi8(-1)));
  return _mm_or_si128(_mm_and_si128(isDigit, digit),
                      _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

// Each pair of values (high digit first) as one byte in the low half of its 16-bit lane.
__m128i hexPairs(__m128i values) {
  const __m128i high = _mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00ff)), 4);
  return _mm_or_si128(high, _mm_srli_epi16(values, 8));
}
#endif

}  // namespace

std::optional<std::string> fromHex(std::string_view text) {
  const std::size_t size = text.size() / 2;
  std::string out;
  // Room for a JSON parser's padding after the bytes: a decrypted text is parsed where it lies.
  out.reserve(size + simdjson::SIMDJSON_PADDING);
  out.resize(size);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  std::size_t done = 0;
#if HEX_WITH_SSE2
  // 32 digits at a time: the stored dashboard is megabytes of them.
  __m128i bad = _mm_setzero_si128();
  for (; done + 16 <= size; done += 16) {
    const auto* digits = reinterpret_cast<const __m128i*>(in + 2 * done);
    const __m128i first = hexPairs(hexValues(_mm_loadu_si128(digits), bad));
    const __m128i second = hexPairs(hexValues(_mm_loadu_si128(digits + 1), bad));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + done), _mm_packus_epi16(first, second));
  }
  if (_mm_movemask_epi8(bad) != 0) return std::nullopt;
#endif
  if (!decodeHexTable(in + 2 * done, size - done, bytes + done)) return std::nullopt;
  return out;
}

std::optional<std::string> fromBase64(std::string_view text) {
  const auto result =
      QByteArray::fromBase64Encoding(QByteArray(text.data(), static_cast<qsizetype>(text.size())),
                                     QByteArray::AbortOnBase64DecodingErrors);
  if (!result) return std::nullopt;
  return result.decoded.toStdString();
}

bool isValidUtf8(std::string_view text) {
  // Checked where it lies: no decoded copy of a large text.
  return simdjson::validate_utf8(text.data(), text.size());
}

}  // namespace app::crypto

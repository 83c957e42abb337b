#include "app/core/utils/crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <QByteArray>
#include <QStringDecoder>
#include <algorithm>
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

std::optional<std::string> pkcs7Unpad(std::string_view data) {
  if (data.empty() || data.size() % 16 != 0) return std::nullopt;
  const auto pad = static_cast<unsigned char>(data.back());
  if (pad == 0 || pad > 16) return std::nullopt;
  for (std::size_t i = data.size() - pad; i < data.size(); ++i)
    if (static_cast<unsigned char>(data[i]) != pad) return std::nullopt;
  return std::string(data.substr(0, data.size() - pad));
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

std::optional<std::string> fromHex(std::string_view text) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int hi = nibble(text[i]);
    const int lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi << 4 | lo));
  }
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
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))));
  return !decoder.hasError();
}

}  // namespace app::crypto

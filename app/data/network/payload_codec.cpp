#include "app/data/network/payload_codec.h"

#include <openssl/evp.h>
#include <simdjson.h>
#include <zlib.h>

#include <QStringDecoder>
#include <algorithm>
#include <memory>

#include "app/core/utils/crypto.h"
#include "app/core/utils/json_limits.h"
#include "app/core/utils/strict_base64.h"

namespace app {

namespace {

// The text without the white space QByteArray::trimmed drops at both ends.
std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<QByteArray> strictBase64(std::string_view text) {
  text = trimmed(text);
  QByteArray out(static_cast<qsizetype>(strictBase64Room(text.size())), Qt::Uninitialized);
  const std::optional<std::size_t> size = decodeStrictBase64(text, out.data());
  if (!size) return std::nullopt;
  out.resize(static_cast<qsizetype>(*size));
  return out;
}

}  // namespace

std::optional<QByteArray> strictBase64(const QByteArray& text) {
  return strictBase64(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

std::optional<QByteArray> gunzip(const QByteArray& bytes, qsizetype spare, bool* overBound) {
  // Not gzip at all (its magic number and the deflate method): nothing is set up for it.
  if (bytes.size() < 3 || bytes[0] != '\x1f' || bytes[1] != '\x8b' || bytes[2] != '\x08')
    return std::nullopt;
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  constexpr qsizetype kBound = static_cast<qsizetype>(kMaxInflatedBytes);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  // Inflated in place: sized from the gzip trailer's length (a hint only, never above the bound),
  // grown when the hint was short. Deflate inflates at most 1032 times its size, so a trailer
  // that announces more is not believed: any few bytes ending in a large number would otherwise
  // take the whole bound's memory at once.
  constexpr qsizetype kMaxDeflateRatio = 1032;
  qsizetype hint = 64 * 1024;
  if (bytes.size() >= 18) {
    const auto* tail = reinterpret_cast<const unsigned char*>(bytes.constData() + bytes.size() - 4);
    const qsizetype announced = static_cast<qsizetype>(tail[0]) | (qsizetype(tail[1]) << 8) |
                                (qsizetype(tail[2]) << 16) | (qsizetype(tail[3]) << 24);
    hint = std::max(hint, std::min({announced, kBound, bytes.size() * kMaxDeflateRatio}));
  }
  QByteArray out(hint + spare + 1, Qt::Uninitialized);
  qsizetype used = 0;
  int status = Z_OK;
  bool over = false;
  while (status == Z_OK) {
    if (out.size() - spare - used <= 0) {
      if (used >= kBound + 1) {
        over = true;  // a small payload that inflates without end
        break;
      }
      out.resize(std::min(std::max(out.size() * 2, qsizetype(64 * 1024)), kBound + 1 + spare));
    }
    const qsizetype room = std::min(out.size() - spare - used, kBound + 1 - used);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    stream.avail_out = static_cast<uInt>(room);
    status = inflate(&stream, Z_NO_FLUSH);
    used += room - static_cast<qsizetype>(stream.avail_out);
    if (used > kBound) {
      over = true;
      break;
    }
    if (status == Z_BUF_ERROR && stream.avail_out == 0) status = Z_OK;  // only out of room
  }
  inflateEnd(&stream);
  if (over && overBound) *overBound = true;
  if (over || status != Z_STREAM_END) return std::nullopt;
  out.resize(used);  // keeps the capacity, so the spare room stays
  return out;
}

QByteArray validUtf8(QByteArray bytes, qsizetype spare) {
  if (simdjson::validate_utf8(bytes.constData(), static_cast<std::size_t>(bytes.size())))
    return bytes;
  QByteArray replaced = utf8WithReplacement(bytes).toUtf8();
  replaced.reserve(replaced.size() + spare);
  return replaced;
}

QString utf8WithReplacement(const QByteArray& bytes) {
  // QString::fromUtf8 replaces each invalid sequence with U+FFFD and keeps the rest.
  return QString::fromUtf8(bytes);
}

namespace {

const EVP_CIPHER* cbcFor(qsizetype keyLength) {
  switch (keyLength) {
    case 16:
      return EVP_aes_128_cbc();
    case 24:
      return EVP_aes_192_cbc();
    case 32:
      return EVP_aes_256_cbc();
    default:
      return nullptr;
  }
}

std::optional<QByteArray> aesCbcDecrypt(const QByteArray& data, const QByteArray& key,
                                        const QByteArray& iv) {
  const EVP_CIPHER* cipher = cbcFor(key.size());
  if (!cipher || iv.size() != 16) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  if (!ctx) return std::nullopt;
  if (EVP_DecryptInit_ex(ctx.get(), cipher, nullptr,
                         reinterpret_cast<const unsigned char*>(key.constData()),
                         reinterpret_cast<const unsigned char*>(iv.constData())) != 1)
    return std::nullopt;
  QByteArray out(data.size() + 16, Qt::Uninitialized);
  int written = 0;
  int last = 0;
  if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                        reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<int>(data.size())) != 1)
    return std::nullopt;
  if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written,
                          &last) != 1)
    return std::nullopt;  // bad padding or a length that is no multiple of the block
  out.resize(written + last);
  return out;
}

}  // namespace

std::optional<QString> decryptPayload(const QString& text, const PayloadKey& key) {
  const auto encrypted = strictBase64(text.toLatin1());
  if (!encrypted || encrypted->isEmpty()) return std::nullopt;
  const auto plain = aesCbcDecrypt(*encrypted, key.key.toUtf8(), key.iv.toUtf8());
  if (!plain) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString result = decoder.decode(*plain);
  if (decoder.hasError()) return std::nullopt;
  return result;
}

namespace {

constexpr qsizetype kPadding = static_cast<qsizetype>(simdjson::SIMDJSON_PADDING);

// Base64 of Latin-1 text as strictBase64 reads it, without copying the text first.
std::optional<QByteArray> base64OfText(std::string_view text) { return strictBase64(text); }

// The gzip bytes of a decrypted text: Base64 after an optional byte-order mark. Characters
// beyond Latin-1 are no Base64 either way.
std::optional<QByteArray> gzipOfDecrypted(std::string_view decrypted) {
  if (decrypted.substr(0, 3) == "\xEF\xBB\xBF") decrypted.remove_prefix(3);
  return base64OfText(decrypted);
}

}  // namespace

std::optional<QByteArray> decodePayloadGzip(std::string_view text, const PayloadKey& key) {
  std::optional<QByteArray> plain;
  {
    const auto encrypted = base64OfText(text);
    if (!encrypted || encrypted->isEmpty()) return std::nullopt;
    plain = aesCbcDecrypt(*encrypted, key.key.toUtf8(), key.iv.toUtf8());
  }
  if (!plain) return std::nullopt;
  // The decrypted text must be UTF-8; decryptPayload's decoder drops a leading byte-order mark.
  if (!simdjson::validate_utf8(plain->constData(), static_cast<std::size_t>(plain->size())))
    return std::nullopt;
  return gzipOfDecrypted(
      std::string_view(plain->constData(), static_cast<std::size_t>(plain->size())));
}

std::optional<QByteArray> inflatePayloadGzip(const QByteArray& zipped, bool* overBound) {
  std::optional<QByteArray> bytes = gunzip(zipped, kPadding, overBound);
  if (!bytes) return std::nullopt;
  return validUtf8(std::move(*bytes), kPadding);
}

std::optional<QByteArray> decodePayloadText(std::string_view text, const PayloadKey& key,
                                            bool* overBound) {
  const std::optional<QByteArray> zipped = decodePayloadGzip(text, key);
  if (!zipped) return std::nullopt;
  return inflatePayloadGzip(*zipped, overBound);
}

std::optional<QByteArray> inflatePayloadText(std::string_view decrypted, bool* overBound) {
  const std::optional<QByteArray> zipped = gzipOfDecrypted(decrypted);
  if (!zipped) return std::nullopt;
  return inflatePayloadGzip(*zipped, overBound);
}

std::string gzipDigest(const QByteArray& zipped) {
  // A copy: the bytes are small, and the original still inflates with its own header.
  std::string bytes(zipped.constData(), static_cast<std::size_t>(zipped.size()));
  if (bytes.size() >= 8) bytes.replace(4, 4, 4, '\0');
  return crypto::toHexLower(crypto::sha256(bytes));
}

std::optional<nlohmann::ordered_json> decompressDashboard(const QString& text) {
  const auto zipped = strictBase64(text.toLatin1());
  if (!zipped) return std::nullopt;
  const auto bytes = gunzip(*zipped);
  if (!bytes) return std::nullopt;
  auto value = json::parseBounded(utf8WithReplacement(*bytes).toStdString());
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

std::optional<nlohmann::ordered_json> decodePayload(const QString& text, const PayloadKey& key) {
  const auto decrypted = decryptPayload(text, key);
  if (!decrypted) return std::nullopt;
  return decompressDashboard(*decrypted);
}

}  // namespace app

#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/data/network/answer_bounds.h"

namespace app {

// The AES key and IV of the backend's payloads, as texts whose UTF-8 bytes they are.
struct PayloadKey {
  QString key;  // 16, 24 or 32 bytes
  QString iv;   // 16 bytes
};

// Base64 text -> AES-CBC with PKCS#7 -> UTF-8 text. None when any step fails.
std::optional<QString> decryptPayload(const QString& text, const PayloadKey& key);

// The decrypted text -> Base64 -> gunzip -> JSON, which must be an object. The unzipped bytes
// are read as UTF-8, each invalid sequence becoming U+FFFD and the rest kept as it is.
std::optional<nlohmann::ordered_json> decompressDashboard(const QString& text);

// Both steps: the member "data" of a sign-in or dashboard answer to the dashboard object.
std::optional<nlohmann::ordered_json> decodePayload(const QString& text, const PayloadKey& key);

// The JSON text of a payload, the same steps on bytes without any UTF-16 round trip: the Base64
// text -> AES-CBC -> (UTF-8 checked) Base64 -> gunzip, with invalid UTF-8 replaced as
// decompressDashboard does. The text is followed by simdjson's padding, so that it is parsed in
// place. None when any step fails.
// `overBound`, when given, is set when the text would pass kMaxInflatedBytes.
std::optional<QByteArray> decodePayloadText(std::string_view text, const PayloadKey& key,
                                            bool* overBound = nullptr);
// Its first steps: the Base64 text -> AES-CBC -> (UTF-8 checked) Base64 -> the gzip bytes, still
// compressed (tens of kilobytes where the text is megabytes). None when any step fails.
std::optional<QByteArray> decodePayloadGzip(std::string_view text, const PayloadKey& key);
// Its last steps: the gzip bytes -> gunzip -> the padded JSON text, invalid UTF-8 replaced.
// `overBound` as for decodePayloadText.
std::optional<QByteArray> inflatePayloadGzip(const QByteArray& zipped, bool* overBound = nullptr);
// The second half from the decrypted UTF-8 text (Base64 of gzip) to the padded JSON text.
std::optional<QByteArray> inflatePayloadText(std::string_view decrypted, bool* overBound = nullptr);

// The SHA-256 (64 lowercase hex digits) of gzip bytes with the header's modification time
// (bytes 4 to 7) counted as zero: the same bytes always inflate to the same text, also when the
// server stamps each compression with its time.
std::string gzipDigest(const QByteArray& zipped);

// Building blocks, exposed for their own tests.
std::optional<QByteArray> strictBase64(const QByteArray& text);
// None when the data is not gzip or inflates to more than kMaxInflatedBytes (then `overBound`,
// when given, is set; the inflation stops at the bound). `spare`: room to keep free after the
// bytes (for a parser's padding).
std::optional<QByteArray> gunzip(const QByteArray& bytes, qsizetype spare = 0,
                                 bool* overBound = nullptr);
// UTF-8 text; each invalid byte sequence becomes U+FFFD.
QString utf8WithReplacement(const QByteArray& bytes);
// The bytes as every answer's text is read: valid UTF-8 as it is, else each invalid sequence
// replaced by U+FFFD. `spare` as for gunzip.
QByteArray validUtf8(QByteArray bytes, qsizetype spare = 0);

// The largest dashboard text accepted (answer_bounds.h).
inline constexpr std::size_t kMaxInflatedBytes = answer_bounds::kDashboardTextBytes;

}  // namespace app

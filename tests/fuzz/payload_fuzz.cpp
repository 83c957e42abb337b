// The backend's payload decoding: Base64, AES-CBC, Base64, gunzip and the JSON object. The
// input is also taken as the text inside the encryption and as raw gzip data, so that the
// fuzzer reaches the later steps without having to guess the key.
#include <cstddef>
#include <cstdint>

#include "app/core/utils/json_limits.h"
#include "app/data/network/payload_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString text = QString::fromLatin1(bytes);
  static const app::PayloadKey key{QStringLiteral("0123456789abcdef0123456789abcdef"),
                                   QStringLiteral("0123456789abcdef")};
  app::decodePayload(text, key);
  app::decompressDashboard(text);
  if (const auto inflated = app::gunzip(bytes))
    app::json::parseBounded(app::utf8WithReplacement(*inflated).toStdString());
  return 0;
}

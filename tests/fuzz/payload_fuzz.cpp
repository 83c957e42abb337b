// The backend's payload decoding: Base64, AES-CBC, Base64, gunzip and the JSON object. The
// input is also taken as the text inside the encryption and as raw gzip data, so that the
// fuzzer reaches the later steps without having to guess the key. The byte path (no UTF-16
// step) must decode exactly what the text path decodes; any difference stops the run.
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/core/utils/json_limits.h"
#include "app/data/models/model_reading.h"
#include "app/data/network/dashboard_reader.h"
#include "app/data/network/payload_codec.h"

namespace {

std::optional<nlohmann::ordered_json> objectOf(const std::optional<QByteArray>& text) {
  if (!text) return std::nullopt;
  auto value = app::json::parseBounded(std::string_view(text->constData(), text->size()));
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

void same(const std::optional<nlohmann::ordered_json>& a,
          const std::optional<nlohmann::ordered_json>& b) {
  if (a.has_value() != b.has_value() || (a && a->dump() != b->dump())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  const QString text = QString::fromLatin1(bytes);
  static const app::PayloadKey key{QStringLiteral("0123456789abcdef0123456789abcdef"),
                                   QStringLiteral("0123456789abcdef")};
  same(app::decodePayload(text, key), objectOf(app::decodePayloadText(view, key)));
  const auto inner = app::decompressDashboard(text);
  // As the text inside the encryption: what the decoder of the decrypted bytes would see.
  if (simdjson::validate_utf8(bytes.constData(), static_cast<std::size_t>(bytes.size())) &&
      !bytes.startsWith("\xEF\xBB\xBF"))
    same(app::decompressDashboard(QString::fromUtf8(bytes)),
         objectOf(app::inflatePayloadText(view)));
  if (const auto inflated = app::gunzip(bytes))
    app::json::parseBounded(app::utf8WithReplacement(*inflated).toStdString());

  // A whole answer body.
  app::ModelReading env;
  app::decodeDashboardAnswer(bytes, key, env);
  return 0;
}

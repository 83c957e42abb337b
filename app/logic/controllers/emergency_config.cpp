/*
 * Decodes strictly in two stages, and a failure in either gives no text.
 */
#include "app/logic/controllers/emergency_config.h"

#include <QByteArray>
#include <QStringDecoder>

namespace app {

std::optional<std::string> decodeForceConfig(const QString& forceConfig) {
  const auto decoded = QByteArray::fromBase64Encoding(forceConfig.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  // Stateless, so that a character cut off at the end counts as an error, not as awaiting more.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(*decoded);
  if (utf8.hasError()) return std::nullopt;
  return text.toStdString();
}

}  // namespace app

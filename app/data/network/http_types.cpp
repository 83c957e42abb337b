/*
 * Works out the whole-answer time limit and looks headers up without regard to case.
 */
#include "app/data/network/http_types.h"

#include <algorithm>

namespace app {

std::chrono::milliseconds answerDeadline(qint64 maxResponseBytes) {
  constexpr qint64 kBytesPerSecond = 256 * 1024;
  const qint64 bytes = std::max<qint64>(maxResponseBytes, 0);
  // Rounds up to whole seconds: a bound of 1 byte gives 61 s, the default 64 MiB gives 316 s.
  return std::chrono::seconds(60 + (bytes + kBytesPerSecond - 1) / kBytesPerSecond);
}

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value) {
  for (auto& [n, v] : headers) {
    if (n.compare(name, Qt::CaseInsensitive) == 0) {
      // The header keeps its earlier spelling and place.
      v = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}

QByteArray HttpRequest::header(const QByteArray& name) const {
  for (const auto& [n, v] : headers)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

}  // namespace app

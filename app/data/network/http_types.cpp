#include "app/data/network/http_types.h"

namespace app {

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value) {
  for (auto& [n, v] : headers) {
    if (n.compare(name, Qt::CaseInsensitive) == 0) {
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

#include "app/data/storage/box/box_types.h"

#include <QString>

namespace app {

bool BoxKeyLess::operator()(const BoxKey& a, const BoxKey& b) const {
  if (a.index() != b.index()) return a.index() < b.index();
  if (a.index() == 0) return std::get<0>(a) < std::get<0>(b);
  const auto& x = std::get<1>(a);
  const auto& y = std::get<1>(b);
  // UTF-8 byte order equals code point order, which differs from UTF-16 order only beyond the
  // basic plane; compare in UTF-16 exactly.
  return QString::fromUtf8(x.data(), static_cast<qsizetype>(x.size())) <
         QString::fromUtf8(y.data(), static_cast<qsizetype>(y.size()));
}

}  // namespace app

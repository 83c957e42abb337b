#include "app/view/diagnostics/painted_texts.h"

#include <QVariant>
#include <QWidget>

namespace app {

namespace {

constexpr const char* kProperty = "orvantaPaintedTexts";

}  // namespace

void notePaintedTexts(QWidget& view, const std::vector<PaintedText>& texts) {
  QVariantList list;
  for (const PaintedText& t : texts)
    list << QVariant(QVariantList{t.area, t.text, t.color, t.font, t.flags});
  view.setProperty(kProperty, list);
}

std::vector<PaintedText> paintedTexts(const QWidget& view) {
  std::vector<PaintedText> out;
  for (const QVariant& entry : view.property(kProperty).toList()) {
    const QVariantList parts = entry.toList();
    if (parts.size() != 5) continue;
    out.push_back({parts[0].toRect(), parts[1].toString(), parts[2].value<QColor>(),
                   parts[3].value<QFont>(), parts[4].toInt()});
  }
  return out;
}

}  // namespace app

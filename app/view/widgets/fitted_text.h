#pragma once

#include <QFont>
#include <QString>

namespace app {

// A one-line text laid out for a width it may not fit: drawn a little smaller, down to
// `smallestScale` of its size, and beyond that ended in "…" between letters, never cut through
// one.
struct FittedText {
  QFont font;
  QString text;
};
FittedText fitText(const QFont& font, const QString& text, double width,
                   double smallestScale = 0.8);

}  // namespace app

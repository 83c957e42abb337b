// A label's (or any widget's) text colour, set through its palette.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace app {

inline void setTextColor(QWidget* widget, QColor color) {
  QPalette pal = widget->palette();
  pal.setColor(QPalette::WindowText, color);
  widget->setPalette(pal);
}

}  // namespace app

#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <string>
#include <vector>

#include "app/core/constant/hex_color.h"
#include "app/view/theme/app_colors_schema.h"
#include "app/view/theme/custom_text_theme.h"

class QGradient;
class QPainter;
class QWidget;

namespace app {

class Context;
class ScreenUtil;
class AppFonts;

// Small helpers the kit's views share: scaled units, theme colours and fonts.
namespace kit {

inline QColor color(Argb argb) { return QColor::fromRgba(argb); }

ScreenUtil& units(Context& context);
AppFonts& fonts(Context& context);
// The colour schema in force (read from the stored server colours).
AppColorsSchema colors(Context& context);
// The text theme in force.
CustomTextTheme textTheme(Context& context);

// A font of the family (one of the application's family names), pixel size and weight 100..900.
QFont font(const std::string& family, double pixelSize, int weight = 400);

// A rounded rectangle with its own radius per corner (top left, top right, bottom right,
// bottom left).
QPainterPath roundedRect(const QRectF& rect, double topLeft, double topRight, double bottomRight,
                         double bottomLeft);

// A soft shadow under a rounded rectangle, as deep as `elevation`.
void paintShadow(QPainter& painter, const QRectF& rect, double radius, double elevation,
                 const QColor& shadow);

// Spreads the colours evenly over the gradient, the first at 0 and the last at 1 (a single
// colour at 0).
void setEvenStops(QGradient& gradient, const std::vector<Argb>& colors);

// The widget's window is right to left.
bool isRtl(const QWidget& widget);

// The contrast ratio of two opaque colours (1 to 21).
double contrastRatio(Argb a, Argb b);
// `text` as it is when it reads on `background` at 4.5:1 or more; else the same hue darkened
// (or, on a dark background, lightened) just until it does. Colours from the dashboard's set
// are not trusted to keep a text legible.
Argb readableOn(Argb text, Argb background);

}  // namespace kit
}  // namespace app

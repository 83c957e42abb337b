#pragma once

#include <QBrush>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace app::kit {

// The glyphs drawn with a round line a tenth of their size or as solid shapes, coloured by any
// brush (a gradient too): the power, shield and warning of the connect button, the status
// indicators, the traffic arrows and the plan pictures. `name` is the asset's base name, `box`
// the square the glyph fills. False when no glyph has that name.
bool paintLineGlyph(QPainter& p, const QString& name, const QRectF& box, const QBrush& brush);

}  // namespace app::kit

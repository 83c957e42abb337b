#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace app {

class Context;

// The shared views these screens place, made in one spot so that each screen names only what
// it shows: a text that may hold emoji at a pixel size, a picture from a web address, and the
// refresh action of the server list.
QWidget* makeEmojiText(Context& context, const QString& text, double pixelSize, QWidget* parent);
QWidget* makeNetworkImage(Context& context, const QString& url, QSize size, QWidget* parent);
QWidget* makeRefreshAction(Context& context, QWidget* parent);

}  // namespace app

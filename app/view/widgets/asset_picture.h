#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>

namespace app {

class Context;

// Pictures of the application's assets ("assets/images/…"), read from the folder that holds
// the assets (the one the translation tables come from). A missing picture gives a null pixmap
// or empty bytes; the callers draw without it.
QString assetFilePath(Context& context, const QString& assetPath);
QPixmap assetPixmap(Context& context, const QString& assetPath);
QByteArray assetBytes(Context& context, const QString& assetPath);

}  // namespace app

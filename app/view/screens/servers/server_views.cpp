#include "app/view/screens/servers/server_views.h"

#include <QLabel>

#include "app/view/screens/servers/screen_pictures.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/theme/app_fonts.h"

namespace app {

QWidget* makeEmojiText(Context& context, const QString& text, double pixelSize, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(kit::font(kit::fonts(context).appFont(), pixelSize, 400));
  return label;
}

QWidget* makeNetworkImage(Context&, const QString& url, QSize size, QWidget* parent) {
  auto* picture = new GlyphPicture(url, size, parent);
  picture->setObjectName(QStringLiteral("networkImage"));
  return picture;
}

QWidget* makeRefreshAction(Context&, QWidget* parent) {
  auto* picture = new GlyphPicture(QStringLiteral("assets/images/ic_refresh.svg"), QSize(24, 24),
                                   parent);
  picture->setObjectName(QStringLiteral("refreshAction"));
  return picture;
}

}  // namespace app

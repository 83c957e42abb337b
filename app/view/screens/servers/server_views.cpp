/*
 * Makes the views the server screens share and returns them as plain widgets, so that callers need
 * no include for the concrete types.
 */
#include "app/view/screens/servers/server_views.h"

#include "app/view/theme/app_fonts.h"
#include "app/view/widgets/custom_emoji_text.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/refresh_rotatable_icon.h"
#include "app/view/widgets/show_image_by_type.h"

namespace app {

QWidget* makeEmojiText(Context& context, const QString& text, double pixelSize, QWidget* parent) {
  auto* view = new CustomEmojiText(context, parent);
  view->setTextStyle(kit::font(kit::fonts(context).appFont(), pixelSize, 400), Qt::white);
  view->setText(text);
  return view;
}

QWidget* makeNetworkImage(Context& context, const QString& url, QSize size, QWidget* parent) {
  // An empty address is passed on as no address at all, so the view never receives an empty string
  // to load.
  auto* picture = new ShowImageByType(
      context, url.isEmpty() ? std::nullopt : std::optional<QString>(url), parent);
  picture->setObjectName(QStringLiteral("networkImage"));
  picture->setFixedSize(size);
  return picture;
}

QWidget* makeRefreshAction(Context& context, QWidget* parent) {
  // ServerScreen casts the result back to RefreshRotatableIcon, so the type created here must stay
  // that one.
  auto* icon = new RefreshRotatableIcon(context, {}, parent);
  icon->setObjectName(QStringLiteral("refreshAction"));
  return icon;
}

}  // namespace app

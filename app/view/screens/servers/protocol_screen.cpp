/*
 * Builds a screen with one tappable tile for each protocol group in the account's login response.
 * The constructor takes a shared hold on the current response, protocolss() makes the tiles from
 * it, and a tap passes the tile's group to selectProtocol(). The tiles are made once, during
 * construction, and nothing here rebuilds them when the controller gets another response.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/logic/controllers/account_controller.h"
#include "app/view/l10n/tr_key.h"
#include "app/view/screens/servers/server_rules.h"
#include "app/view/screens/servers/server_screen.h"
#include "app/view/screens/servers/server_views.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/pixels.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card.h"
#include "app/view/widgets/app_card_ripple.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/flow_box.h"
#include "app/view/widgets/glyph_picture.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

// One protocol tile: the group's icon, its name and the forward picture. The tile shares the
// group with its dashboard: a group can hold every server of the account.
QWidget* protocolWidget(Context& context, std::shared_ptr<const Protocols> shared,
                        QWidget* parent) {
  const Protocols& group = *shared;
  auto& units = kit::units(context);
  auto& fonts = kit::fonts(context);
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(visiblePixels(units.w(12)), visiblePixels(units.h(12)),
                          visiblePixels(units.w(12)), visiblePixels(units.h(12)));
  row->setSpacing(visiblePixels(units.w(10)));
  // A group without an icon path or a name still gets its tile; empty strings are passed on in
  // their place.
  row->addWidget(makeNetworkImage(context, QString::fromStdString(group.iconPath.value_or("")),
                                  QSize(30, 30), content));
  auto* name = new QLabel(QString::fromStdString(group.name.value_or("")), content);
  name->setObjectName(QStringLiteral("protocolName"));
  name->setFont(kit::font(fonts.appFont(), fonts.s17(), 700));
  row->addWidget(name, 1);
  auto* move =
      new GlyphPicture(QStringLiteral("assets/images/ic_move.svg"),
                       QSize(visiblePixels(units.r(15)), visiblePixels(units.r(15))), content);
  row->addWidget(move);
  // The copied pointer keeps the group valid for as long as the tile can be tapped. The context is
  // held by reference and must outlive the tile.
  auto* ripple = new AppCardRipple(context, {.child = content, .onTap = [&context, shared] {
                                               selectProtocol(context, shared);
                                             }});
  auto* card = new AppCard(context, {.child = ripple}, parent);
  card->setObjectName(QStringLiteral("ProtocolWidget"));
  // Keeps the order icon, name, forward picture in right-to-left languages too, where Qt would
  // otherwise mirror the row.
  card->setLayoutDirection(Qt::LeftToRight);
  return card;
}

}  // namespace

// Gives an empty list when the response, its data or its services are absent, so the screen then
// shows its title and no tiles.
std::vector<QWidget*> ProtocolScreen::protocolss(Context& context,
                                                 const std::shared_ptr<const LoginRp>& dashboard,
                                                 QWidget* parent) {
  std::vector<QWidget*> tiles;
  if (!dashboard || !dashboard->data || !dashboard->data->services) return tiles;
  // The aliasing constructor of shared_ptr points at one group but shares ownership of the whole
  // response. No group is copied, and with three tiles the response lives at least until the last
  // of them has let go of it.
  for (const Protocols& group : *dashboard->data->services)
    tiles.push_back(
        protocolWidget(context, std::shared_ptr<const Protocols>(dashboard, &group), parent));
  return tiles;
}

ProtocolScreen::ProtocolScreen(Context& context, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ProtocolScreen"));
  auto& units = kit::units(context);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, visiblePixels(units.h(10)), 0, 0);
  auto* tiles = new FlowBox(visiblePixels(units.w(10)), body);
  tiles->setObjectName(QStringLiteral("protocolTiles"));
  // Left to right whatever the language.
  tiles->setLayoutDirection(Qt::LeftToRight);
  for (QWidget* tile :
       protocolss(context, context.get<AccountController>().loginRp().share(), tiles))
    tiles->addItem(tile);
  column->addWidget(tiles);
  // Keeps the tiles at the top when they do not fill the screen.
  column->addStretch(1);
  auto* scaffold = new AppScaffold(
      context, {.title = trKey(context, "protocolTitle"), .body = body, .hasBackButton = true});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scaffold);
}

}  // namespace app

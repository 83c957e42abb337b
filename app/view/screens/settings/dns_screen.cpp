/*
 * Shows the DNS presets as a card of rows and lets the user choose one. The constructor makes one
 * tile per preset and keeps the tiles in preset order, so a row's position is its index, and the
 * stored selection is that index written in decimal. A click on the checkbox and a tap on the
 * surrounding ripple both lead to select(), which passes the index to the settings controller and
 * then has refresh() set the ticks from the stored value. The ticks therefore follow the store and
 * not the click.
 */
#include "app/view/screens/settings/dns_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/data/storage/process_values.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/settings/settings_controller.h"
#include "app/logic/tunnel_bridge/dns_presets.h"
#include "app/view/l10n/translations.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card.h"
#include "app/view/widgets/app_card_ripple.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/elided_label.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/square_check_box.h"
#include "app/view/widgets/start_alignment.h"

namespace app {

// The action is called without a test for an empty function, so the caller must pass a real one.
DnsCheckTile::DnsCheckTile(Context& context, std::function<void()> action, const QString& title,
                           bool ticked, QWidget* parent)
    : QWidget(parent) {
  auto& u = kit::units(context);
  const auto schema = kit::colors(context);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  SquareCheckBox::Look look;
  look.tick = schema.backgroundGradient.size() > 1 ? schema.backgroundGradient[1] : 0xFF000000;
  box_ = new SquareCheckBox(look, QSize(int(u.w(30)), int(u.h(48))), this);
  box_->setObjectName("dnsCheckBox");
  box_->setTicked(ticked);
  QObject::connect(box_, &QAbstractButton::clicked, this, [action] { action(); });
  row->addWidget(box_);
  row->addSpacing(int(u.w(10)));
  title_ = new ElidedLabel(QString(), this);
  title_->setObjectName("dnsTitle");
  title_->setFont(kit::font(kit::fonts(context).appFont(), kit::fonts(context).s14()));
  title_->setStyleSheet("color: white;");
  // The tiny minimum and the ignored size hint keep a long title from widening the row; the
  // stretch factor below gives the label whatever width is left.
  title_->setMinimumWidth(1);
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  title_->setFullText(title);
  alignToStart(*title_);
  row->addWidget(title_, 1);
}

void DnsCheckTile::setTicked(bool ticked) { box_->setTicked(ticked); }
bool DnsCheckTile::ticked() const { return box_->ticked(); }
QString DnsCheckTile::title() const { return title_->fullText(); }

DnsScreen::DnsScreen(Context& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName("DnsScreen");
  auto& u = kit::units(context);
  const auto presets = getDns(context);
  const std::string selected = context.get<ProcessValues>().selectedDns();

  auto* column = new QWidget;
  column->setObjectName("dnsColumn");
  // The height is truncated once for the whole column, not per row: if h(58) came to 58.7, five
  // presets would give 293 pixels, where truncated rows would add up to 290. The equal stretch
  // factors then share it out.
  column->setFixedHeight(int(u.h(58) * double(presets.size())));
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  const double radius = u.r(10);
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const bool first = i == 0, last = i + 1 == presets.size();
    // The index is captured by value, as each row needs its own. A stored value that equals no
    // row's index leaves all boxes unticked.
    auto* tile = new DnsCheckTile(
        context, [this, i] { select(i); }, QString::fromStdString(presets[i].title),
        selected == std::to_string(i));
    tile->setObjectName(QStringLiteral("dnsRow_%1").arg(i));
    auto* holder = new QWidget;
    auto* inset = new QVBoxLayout(holder);
    inset->setContentsMargins(int(u.w(15)), int(u.h(5)), int(u.w(15)), int(u.h(5)));
    inset->addWidget(tile);
    AppCardRippleArgs ripple;
    ripple.child = holder;
    ripple.onTap = [this, i] { select(i); };
    // Only the outer corners of the list are rounded: the first row gets the top pair and the last
    // the bottom pair. A single preset is both first and last and gets all four.
    ripple.topLeftRadius = ripple.topRightRadius = first ? radius : 0;
    ripple.bottomLeftRadius = ripple.bottomRightRadius = last ? radius : 0;
    auto* row = new AppCardRipple(context, std::move(ripple), column);
    row->setObjectName(QStringLiteral("dnsRipple_%1").arg(i));
    rows->addWidget(row, 1);
    // Tiles must be added in preset order, because refresh() takes a tile's position as its preset
    // index.
    tiles_.push_back(tile);
  }

  AppCardArgs card;
  card.child = column;
  auto* body = new QWidget;
  auto* bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->addWidget(new AppCard(context, std::move(card)));
  bodyColumn->addStretch(1);

  AppScaffoldArgs args;
  args.title = context.get<Translations>().qtr("changeDns");
  args.hasBackButton = true;
  args.body = body;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppScaffold(context, std::move(args), this));
}

// The controller goes first because refresh() reads the selection back from ProcessValues; in the
// other order the ticks would still show the previous choice.
void DnsScreen::select(std::size_t index) {
  context_.get<SettingsController>().selectDns(index);
  refresh();
}

// Sets each tile again, which clears the old tick along with setting the new one. Row indexes
// differ, so at most one can match.
void DnsScreen::refresh() {
  const std::string selected = context_.get<ProcessValues>().selectedDns();
  for (std::size_t i = 0; i < tiles_.size(); ++i)
    tiles_[i]->setTicked(selected == std::to_string(i));
}

}  // namespace app

/*
 * Draws and drives the rows of the settings list in two variants that share one layout and one
 * painting routine. The base tile darkens while pressed and acts on release; the derived one acts
 * on press and may carry a checkbox in place of the arrow. The base constructor builds the labels
 * and the arrow, and the derived constructor then swaps the arrow out if needed. Texts start
 * empty, so the owner has to call setTexts().
 */
#include "app/view/screens/settings/custom_list_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_arrow.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/square_check_box.h"
#include "app/view/widgets/start_alignment.h"

namespace app {

CustomListTile::CustomListTile(Context& context, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), context_(context), onTap_(std::move(onTap)) {
  auto& u = kit::units(context);
  const auto text = kit::textTheme(context);
  const std::string family = kit::fonts(context).appFont();
  setCursor(Qt::PointingHandCursor);
  setContentsMargins(0, int(u.h(3)), 0, int(u.h(3)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(int(u.w(15)), int(u.h(15) + u.h(3)), int(u.w(15)), int(u.h(15) + u.h(3)));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(int(u.h(10)));
  texts->setContentsMargins(0, 0, int(u.w(10)), 0);
  title_ = new QLabel(this);
  title_->setObjectName("tileTitle");
  title_->setFont(kit::font(family, u.sp(text.bold15.size), text.bold15.weight));
  title_->setStyleSheet("color: white;");
  subtitle_ = new QLabel(this);
  subtitle_->setObjectName("tileSubtitle");
  subtitle_->setWordWrap(true);
  subtitle_->setFont(kit::font(family, u.sp(text.regular14.size), text.regular14.weight));
  subtitle_->setStyleSheet("color: rgba(255, 255, 255, 60%);");
  alignToStart(*title_);
  alignToStart(*subtitle_);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  end_ = new AppArrow(context, this);
  row->addWidget(end_, 0, Qt::AlignVCenter);
}

void CustomListTile::setTexts(const QString& title, const QString& subtitle) {
  title_->setText(title);
  subtitle_->setText(subtitle);
}

QString CustomListTile::title() const { return title_->text(); }
QString CustomListTile::subtitle() const { return subtitle_->text(); }

// The panel leaves h(3) free above and below, so two tiles stacked without spacing show a gap of
// twice that. The fill darkens while `pressed_` is set, which is why both mouse handlers ask for a
// repaint after changing it.
void CustomListTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  auto& u = kit::units(context_);
  const QRectF panel = QRectF(rect()).adjusted(0, u.h(3), 0, -u.h(3));
  QColor fill = kit::color(kit::colors(context_).cardColor);
  if (pressed_) fill = fill.darker(130);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(panel, u.r(10), u.r(10));
}

void CustomListTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = true;
  update();
}

void CustomListTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Qt sends the release to the widget that took the press, even when the pointer has left it, so
  // the position is checked: moving off the tile before letting go cancels the tap.
  const bool inside = rect().contains(event->position().toPoint());
  pressed_ = false;
  update();
  if (inside && onTap_) onTap_();
}

// Gives the base an empty tap action, since this variant acts through `onPress_` in its own mouse
// handlers.
CustomListTilePopupMenu::CustomListTilePopupMenu(Context& context, std::optional<bool> checkbox,
                                                 std::function<void(bool)> onChecked,
                                                 std::function<void(QPoint)> onPress,
                                                 QWidget* parent)
    : CustomListTile(context, {}, parent), onPress_(std::move(onPress)) {
  // Without a value the arrow stays and `checkBox_` remains null, which makes setChecked() do
  // nothing.
  if (!checkbox) return;
  auto& u = kit::units(context);
  const auto schema = kit::colors(context);
  SquareCheckBox::Look look;
  // The size test keeps index 1 in range; a gradient of fewer than two colours falls back to the
  // fixed colour.
  look.tick = schema.backgroundGradient.size() > 1 ? schema.backgroundGradient[1] : 0xFF000000;
  checkBox_ = new SquareCheckBox(look, QSize(int(u.w(30)), int(u.h(48))), this);
  checkBox_->setObjectName("tileCheckBox");
  checkBox_->setTicked(*checkbox);
  QObject::connect(checkBox_, &QAbstractButton::clicked, this,
                   [this, onChecked = std::move(onChecked)] {
                     // Reports the opposite of the current tick, so a click on an unticked box
                     // passes true. This handler does not move the tick itself; the owner does
                     // that through setChecked().
                     if (onChecked) onChecked(!checkBox_->ticked());
                   });
  auto* row = static_cast<QHBoxLayout*>(layout());
  row->replaceWidget(end_, checkBox_);
  // replaceWidget() only takes the arrow out of the layout and leaves it a child of the tile, so
  // it is deleted here; `end_` then moves to the checkbox so that it does not dangle.
  delete end_;
  end_ = checkBox_;
}

void CustomListTilePopupMenu::setChecked(bool value) {
  if (checkBox_) checkBox_->setTicked(value);
}

// Acts at once with the pointer's screen position and leaves `pressed_` alone, so this variant
// does not darken.
void CustomListTilePopupMenu::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (onPress_) onPress_(event->globalPosition().toPoint());
}

// Empty on purpose of the press-driven design: the action has already run, and there is no pressed
// state to take back.
void CustomListTilePopupMenu::mouseReleaseEvent(QMouseEvent*) {}

}  // namespace app

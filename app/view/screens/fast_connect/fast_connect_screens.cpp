/*
 * Lays out the two screens of fast connect: one where a provider is chosen and one that shows the
 * running search. Choosing a row stores the provider and redraws the rows, and the bolt passes the
 * stored provider to the FastConnectController. The second screen keeps no search state of its own
 * and reads provider and progress from that controller on every refresh. Both screens refresh once
 * at the end of construction and again on delaysChanged.
 */
#include "app/view/screens/fast_connect/fast_connect_screens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/core/utils/util_services.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/fast_connect_controller.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/diagnostics/painted_texts.h"
#include "app/view/l10n/tr_key.h"
#include "app/view/screens/fast_connect/fast_connect_texts.h"
#include "app/view/screens/fast_connect/fast_connect_views.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/pixels.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card.h"
#include "app/view/widgets/app_scaffold.h"
#include "app/view/widgets/glyph_picture.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/text_color.h"
#include "app/view/widgets/toast_host.h"

namespace app {

namespace {

QFont styled(Context& context, const AppTextStyle& style) {
  return kit::font(kit::fonts(context).families().appFont_sora_regular, style.size, style.weight);
}

// A provider row: a tap makes it the chosen one.
class ProviderRow : public QWidget {
 public:
  ProviderRow(std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Accepting the press stops it here; an ignored press would travel on to the parent widgets,
  // which include the scroll area.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    // A pointer that leaves the row before the release chooses nothing. onTap_ is called without a
    // check, so the row must be built with a callable.
    if (rect().contains(e->position().toPoint())) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// The provider's picture with rounded corners.
class RoundedPicture : public GlyphPicture {
 public:
  RoundedPicture(const QString& asset, QSize size, double radius, QWidget* parent)
      : GlyphPicture(asset, size, parent), radius_(radius) {}

 protected:
  // The clip path cuts the corners off whatever paintAsset draws, so the asset itself may be
  // square. A greyed picture passes a grey colour along, a normal one passes none.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    p.setClipPath(clip);
    const std::optional<PaintedText> text =
        paintAsset(p, asset(), QRectF(rect()),
                   greyed() ? std::optional<QColor>(QColor(0x95, 0x95, 0x95)) : std::nullopt);
    // paintAsset may return a text it painted; it is passed on as a list of one, or as an empty
    // list when there was none.
    notePaintedTexts(*this, text ? std::vector{*text} : std::vector<PaintedText>{});
  }

 private:
  double radius_;
};

}  // namespace

FastConnectScreen::FastConnectScreen(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("FastConnectScreen"));
  auto& units = kit::units(context_);
  const auto text = kit::textTheme(context_);
  // The login data may be missing at several levels, and then providers_ stays empty and the list
  // has no rows. The vector is a copy, so the row indexes stay valid when the dashboard changes
  // later.
  const auto& dashboard = context_.get<AccountController>().loginRp();
  if (dashboard && dashboard->data && dashboard->data->simIsps)
    providers_ = *dashboard->data->simIsps;

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, visiblePixels(units.h(30)), 0, visiblePixels(units.h(20)));
  column->setSpacing(visiblePixels(units.h(15)));
  auto* heading = new QLabel(trKey(context_, "selectYourInternet"));
  heading->setObjectName(QStringLiteral("selectYourInternet"));
  heading->setFont(styled(context_, text.regular16));
  column->addWidget(heading);

  auto* list = new QWidget;
  // Keeps the picture to the left of the name in a right-to-left language too.
  list->setLayoutDirection(Qt::LeftToRight);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(visiblePixels(units.w(15)), visiblePixels(units.h(10)),
                           visiblePixels(units.w(15)), visiblePixels(units.h(10)));
  rows->setSpacing(visiblePixels(units.h(10)));
  const auto& store = context_.get<SharedStore>();
  for (std::size_t i = 0; i < providers_.size(); ++i) {
    // i is captured by value, since the loop variable is gone by the time of a tap. It indexes
    // providers_ and rows_ alike, because rows_ is filled in the order of providers_.
    auto* row = new ProviderRow([this, i] { choose(i); }, list);
    row->setObjectName(QStringLiteral("providerRow_%1").arg(i));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(visiblePixels(units.w(15)));
    auto* picture = new RoundedPicture(QString::fromStdString(providerPicture(providers_[i])),
                                       QSize(40, 40), units.r(5), row);
    line->addWidget(picture);
    auto* name = new QLabel(QString::fromStdString(providerName(store, providers_[i])), row);
    name->setObjectName(QStringLiteral("providerName"));
    name->setFont(styled(context_, text.regular17));
    line->addWidget(name, 1);
    rows->addWidget(row);
    rows_.push_back({picture, name});
  }
  rows->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("providerList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(
      QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll->setWidget(list);
  // The size hint is read after the rows are added and is then held between h(20) and h(350). If
  // those give 20 and 350 pixels, rows of 200 make a list of 200, while rows of 500 make one of
  // 350 that scrolls.
  const int rowsHeight = list->sizeHint().height();
  scroll->setFixedHeight(
      std::min(visiblePixels(units.h(350)), std::max(visiblePixels(units.h(20)), rowsHeight)));
  auto* card = new AppCard(context_, {.child = scroll, .color = 0xFFF0F0F0});
  card->setObjectName(QStringLiteral("providerCard"));
  // A refusal names the chosen provider: its toast leaves the providers' names readable.
  keepClearOfToasts(*card);
  column->addWidget(card);
  column->addStretch(1);
  bolt_ = makeBoltButton(
      context_, [this] { onBolt(); }, body);
  // The refused user's next step is another provider and the bolt again.
  keepClearOfToasts(*bolt_);
  column->addWidget(bolt_);

  auto* scaffold = new AppScaffold(
      context_,
      {.title = trKey(context_, "fastestConnection"), .body = body, .hasBackButton = true});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scaffold);
  // Passing this as the receiver ends the connection when the screen is destroyed, so the lambda
  // cannot run on a deleted screen.
  connect(&context_.get<FastConnectController>(), &FastConnectController::delaysChanged, this,
          [this] { refresh(); });
  refresh();
}

void FastConnectScreen::choose(std::size_t index) {
  // An index past the list leaves the current choice as it was.
  if (index >= providers_.size()) return;
  // chosenIndex_ marks the row, while chosen_ is the copy handed to the controller. refresh()
  // reads both, so they are set together before it runs.
  chosenIndex_ = index;
  chosen_ = providers_[index];
  refresh();
}

void FastConnectScreen::onBolt() {
  // The button reacts to taps in its dimmed look too, so the missing choice has to be handled
  // here. Feedback is optional in the context, and without it no error is shown.
  if (!chosen_) {
    if (auto* feedback = context_.find<Feedback>())
      feedback->showError(context_.get<UtilServices>().translate("selectYourNetwork"));
    return;
  }
  context_.get<FastConnectController>().prepareForCheckingConnection(*chosen_);
}

void FastConnectScreen::refresh() {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // An empty chosenIndex_ compares unequal to every i, so before the first choice all rows are
    // grey.
    const bool chosen = chosenIndex_ == i;
    rows_[i].picture->setGreyed(!chosen);
    setTextColor(rows_[i].name, chosen ? QColor(0x23, 0x23, 0x23) : QColor(0x66, 0x66, 0x66));
    rows_[i].name->setProperty("chosen", chosen);
  }
  setBoltEnabledLook(bolt_, chosen_.has_value());
}

ProgressStrip::ProgressStrip(int height, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("progressBar"));
  setFixedHeight(std::max(1, height));
}

void ProgressStrip::setProgress(double progress) {
  progress_ = progress;
  update();
}

void ProgressStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0xC6, 0xC6, 0xC6));
  // NaN and infinity count as 0 and other values are clamped to the range 0 to 1, so the fill
  // never exceeds the strip. A share of 0.3 on a width of 200 fills 60 pixels.
  const double share = std::clamp(std::isfinite(progress_) ? progress_ : 0.0, 0.0, 1.0);
  QRectF filled(0, 0, width() * share, height());
  // In a right-to-left layout the fill starts at the right edge: the same 60 pixels then cover 140
  // to 200.
  if (layoutDirection() == Qt::RightToLeft) filled.moveRight(width());
  // The gradient spans the filled part, not the whole strip, so the fill runs from the first to
  // the second green at any share above zero.
  QLinearGradient g(filled.topLeft(), filled.topRight());
  g.setColorAt(0, QColor(0x3C, 0xA5, 0x5C));
  g.setColorAt(1, QColor(0x70, 0xAC, 0x33));
  p.fillRect(filled, g);
}

FastConnectScreen2::FastConnectScreen2(Context& context, QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("FastConnectScreen2"));
  auto& units = kit::units(context_);
  const auto text = kit::textTheme(context_);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(visiblePixels(units.w(15)), visiblePixels(units.h(30)),
                             visiblePixels(units.w(15)), visiblePixels(units.h(20)));
  column->setSpacing(0);
  auto* heading = new QLabel(trKey(context_, "selectedInternet"));
  heading->setObjectName(QStringLiteral("selectedInternet"));
  heading->setFont(styled(context_, text.regular16));
  column->addWidget(heading, 0, Qt::AlignHCenter);
  column->addSpacing(visiblePixels(units.h(20)));

  auto* frame = new QWidget;
  frame->setObjectName(QStringLiteral("providerFrame"));
  const int side = visiblePixels(units.r(102));
  // The border takes 2 pixels on each side, hence the 4: a side of 102 gives a frame of 106, and
  // the picture placed at (2, 2) fits exactly inside the border.
  frame->setFixedSize(side + 4, side + 4);
  frame->setStyleSheet(
      QStringLiteral("#providerFrame { border: 2px solid white; border-radius: %1px; }")
          .arg(visiblePixels(units.r(10))));
  picture_ = new RoundedPicture(QString(), QSize(side, side), units.r(9), frame);
  picture_->move(2, 2);
  column->addWidget(frame, 0, Qt::AlignHCenter);
  column->addSpacing(visiblePixels(units.h(20)));
  name_ = new QLabel;
  name_->setObjectName(QStringLiteral("providerName"));
  name_->setFont(styled(context_, text.bold18));
  column->addWidget(name_, 0, Qt::AlignHCenter);
  keepClearOfToasts(*frame);
  keepClearOfToasts(*name_);
  column->addStretch(1);

  column->addWidget(makeConnectingButton(context_, body));
  column->addSpacing(visiblePixels(units.h(20)));
  bar_ = new ProgressStrip(visiblePixels(units.h(3)), body);
  column->addWidget(bar_);
  column->addSpacing(visiblePixels(units.h(10)));
  auto* line = new QHBoxLayout;
  line->setSpacing(0);
  line->addStretch(1);
  text_ = new QLabel;
  text_->setObjectName(QStringLiteral("progressText"));
  text_->setFont(styled(context_, text.regular14));
  line->addWidget(text_);
  auto* dash = new QLabel(QStringLiteral(" - "));
  dash->setFont(styled(context_, text.regular14));
  line->addWidget(dash);
  percent_ = new QLabel;
  percent_->setObjectName(QStringLiteral("progressPercent"));
  percent_->setFont(styled(context_, AppTextStyle{text.regular14.size, 700}));
  // The bar's green, lightened to read on the screen's purple (7:1).
  setTextColor(percent_, QColor(0x7B, 0xE4, 0x95));
  line->addWidget(percent_);
  line->addStretch(1);
  column->addLayout(line);

  auto* scaffold = new AppScaffold(context_, {.title = trKey(context_, "fastestConnection"),
                                              .body = body,
                                              .hasBackButton = true,
                                              .padding = QMargins(0, 0, 0, 0),
                                              .onBack = [this] { cancel(); },
                                              .clearOfEmergencyButton = true});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scaffold);
  connect(&context_.get<FastConnectController>(), &FastConnectController::delaysChanged, this,
          [this] { refresh(); });
  refresh();
}

FastConnectScreen2::~FastConnectScreen2() {
  // Leaving the screen in any way ends the search.
  disconnect(&context_.get<FastConnectController>(), nullptr, this, nullptr);
  // The disconnect above comes first, so that a delaysChanged raised while cancelling does not run
  // refresh() on a screen that is being destroyed.
  cancel();
}

void FastConnectScreen2::cancel() { context_.get<FastConnectController>().cancelFastConnect(); }

// Redraws provider, bar and text from the controller's current values. Without a provider the
// picture and name are emptied, so no earlier provider stays on the screen.
void FastConnectScreen2::refresh() {
  const auto& provider = context_.get<FastConnectController>().internetProviderType();
  picture_->setAsset(provider ? QString::fromStdString(providerPicture(*provider)) : QString());
  name_->setText(provider
                     ? QString::fromStdString(providerName(context_.get<SharedStore>(), *provider))
                     : QString());
  bar_->setProgress(context_.get<FastConnectController>().pingProgress());
  const ProgressLine line =
      progressLine(context_.get<FastConnectController>().pingProgress(),
                   context_.get<UtilServices>(), context_.get<SharedStore>().getLanguage());
  text_->setText(QString::fromStdString(line.text));
  percent_->setText(QString::fromStdString(line.percent));
}

}  // namespace app

/*
 * Shows the time and traffic credit of the account's active plan as two small tiles and offers a
 * card with the current and queued plans. AccountPlanInformation reads the login data in refresh()
 * and forms sentences with a "{}" in place of the amount, which textSpanDetail() turns into
 * coloured HTML for the tiles. The popup gets its card from buildPlanCard(), which reads the login
 * data anew. That card carries a picture of the window so that it can paint a blurred background.
 * The tiles change only through refresh(), so it has to run again after the data or the language
 * changes.
 */
#include "app/view/screens/home/account_plan_information.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/constant/hex_color.h"
#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/number_text.h"
#include "app/core/utils/util_services.h"
#include "app/data/models/renew_link.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/account_display.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/home/credit_bar.h"
#include "app/view/screens/home/plan_popup.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/pixels.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/glyph_picture.h"
#include "app/view/widgets/image_blur.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/linear_gradient_text.h"

namespace app {

namespace {

// The colour is set through the palette, so the label needs no style sheet. Word wrap starts on,
// and a caller that wants one line switches it off.
QLabel* textLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font,
                  Argb color) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setFont(font);
  QPalette palette = l->palette();
  palette.setColor(QPalette::WindowText, kit::color(color));
  l->setPalette(palette);
  l->setWordWrap(true);
  return l;
}

QWidget* vertical(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedWidth(2);
  line->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.54);"));
  return line;
}

// The plan card: the content behind it blurred and darkened, rounded 16; "backdrop" holds a
// picture of the window taken before the card opened.
class PlanCard : public QWidget {
 public:
  explicit PlanCard(QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("planCard"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.setClipPath(path);
    // The blur is computed in the first paint that finds a backdrop, when the card already has its
    // place in the window, and is then kept, because blurring on every paint would be costly.
    if (blurred_.isNull() && window()) {
      const QPixmap backdrop = property("backdrop").value<QPixmap>();
      if (!backdrop.isNull()) {
        const double dpr = backdrop.devicePixelRatio();
        const QPoint at = mapTo(window(), QPoint(0, 0));
        // The backdrop is stored in device pixels, so position and size are scaled: with a ratio
        // of 2, a card at (10, 100) of 300 by 200 copies the area at (20, 200) of 600 by 400.
        const QRect source(QPointF(at.x() * dpr, at.y() * dpr).toPoint(),
                           (QSizeF(size()) * dpr).toSize());
        // The blur amount is scaled by the same ratio, and setting that ratio on the result makes
        // it draw at the card's logical size.
        blurred_ = app::blurred(backdrop.toImage().copy(source), 20 * dpr);
        blurred_.setDevicePixelRatio(dpr);
      }
    }
    if (!blurred_.isNull()) p.drawImage(QPointF(0, 0), blurred_);
    // 153 of 255 is 60 % black. It is painted without a backdrop too, so the light texts still get
    // a dark ground.
    p.fillPath(path, QColor(0, 0, 0, 153));
  }

 private:
  QImage blurred_;
};

// The "reserveNow" link: a tap opens the renewal address.
class LinkLabel : public QLabel {
 public:
  LinkLabel(std::function<void()> onTap, QWidget* parent)
      : QLabel(parent), onTap_(std::move(onTap)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

// For "{} of 30 days" and the value "12" the result is a span with 12, followed by a dimmed span
// with " of 30 days". The value's span sets no colour and so takes the label's own text colour.
// Only the first "{}" is filled.
QString textSpanDetail(const std::string& sentence, const std::string& value,
                       const std::string& language, unsigned secondaryArgb) {
  const QColor secondary = QColor::fromRgba(secondaryArgb);
  // After the four colour values are filled in, %5 is still open, so dim serves as a template for
  // both dimmed parts.
  const QString dim = QStringLiteral("<span style=\"color:rgba(%1,%2,%3,%4)\">%5</span>")
                          .arg(secondary.red())
                          .arg(secondary.green())
                          .arg(secondary.blue())
                          .arg(secondary.alphaF(), 0, 'f', 2);
  // Escaping keeps characters such as < in a translation from being read as markup.
  const auto run = [&](std::string_view text) {
    return QString::fromStdString(localNumber(text, language)).toHtmlEscaped();
  };
  const size_t hole = sentence.find("{}");
  const std::string_view all(sentence);
  // Without a "{}" hole is npos, so this takes the whole sentence, which is then shown dimmed and
  // without the value.
  const std::string_view before = all.substr(0, hole);
  const std::string_view after =
      hole == std::string::npos ? std::string_view() : all.substr(hole + 2);
  QString html;
  if (!before.empty()) html += dim.arg(run(before));
  if (hole != std::string::npos) html += QStringLiteral("<span>%1</span>").arg(run(value));
  if (!after.empty()) html += dim.arg(run(after));
  return html;
}

ListTileSlider::ListTileSlider(Context& context, const QString& name, QWidget* parent)
    : QWidget(parent) {
  setObjectName(name);
  auto& su = kit::units(context);
  const auto& fonts = kit::fonts(context).families();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  title_ = new LinearGradientText(QString(), kit::font(fonts.appFont_nunito_extra, su.sp(13), 900),
                                  kit::colors(context).blueGradient, this);
  title_->setObjectName(name + QStringLiteral("Title"));
  detail_ = new QLabel(this);
  detail_->setObjectName(name + QStringLiteral("Detail"));
  // The detail arrives as HTML, so the format is fixed instead of leaving the label to detect it
  // from the text.
  detail_->setTextFormat(Qt::RichText);
  detail_->setFont(kit::font(fonts.appFont, su.sp(12), 700));
  slider_ = new DisabledSlider(this);
  slider_->setObjectName(name + QStringLiteral("Bar"));
  column->addStretch(1);
  column->addWidget(title_);
  column->addSpacing(nearestPixels(su.h(2)));
  column->addWidget(detail_);
  column->addSpacing(nearestPixels(su.h(3)));
  column->addWidget(slider_);
  column->addStretch(1);
}

void ListTileSlider::set(const QString& title, const QString& detailHtml, double progress,
                         std::optional<bool> unlimited) {
  title_->setText(title);
  detail_->setText(detailHtml);
  slider_->setValue(progress, unlimited);
}

AccountPlanInformation::AccountPlanInformation(Context& context, QWidget* parent)
    : CardSurface(context, true, parent), context_(context) {
  setObjectName(QStringLiteral("AccountPlanInformation"));
  auto& su = kit::units(context);
  setFixedHeight(nearestPixels(su.w(80)));
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(nearestPixels(su.w(15)), nearestPixels(su.h(10)), nearestPixels(su.w(15)),
                          nearestPixels(su.h(10)));
  row_ = new QWidget;
  auto* row = new QHBoxLayout(row_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(nearestPixels(su.w(8)));
  time_ = new ListTileSlider(context, QStringLiteral("timeCredit"), row_);
  traffic_ = new ListTileSlider(context, QStringLiteral("trafficCredit"), row_);
  row->addWidget(time_, 1);
  row->addWidget(vertical(row_));
  row->addWidget(traffic_, 1);
  row->addWidget(vertical(row_));
  // The layout puts its own spacing here as well, so this item makes up the difference to a gap of
  // 5: with a spacing of 8 it is -3.
  row->addSpacing(5 - row->spacing());
  auto* info = new GlyphPicture(QStringLiteral("assets/images/warning_account_info.svg"),
                                QSize(30, 30), row_);
  info->setTint(QColor::fromRgba(0xFFFFC736));
  row->addWidget(info);
  // The popup gets a function instead of a finished card, so the plans and the window picture are
  // taken when that function runs.
  popup_ = makePlanPopup(
      context, row_, [this] { return buildPlanCard(); }, 0x99000000, su.w(10), this);
  box->addWidget(popup_);
  refresh();
}

void AccountPlanInformation::refresh() {
  const bool loaded = context_.get<AccountController>().isDashboardLoaded();
  popup_->setVisible(loaded);
  // Until the dashboard is loaded the popup stays hidden and the tiles keep their earlier
  // contents.
  if (!loaded) return;
  const auto& tr = context_.get<Translations>();
  const auto& store = context_.get<SharedStore>();
  const auto& services = context_.get<UtilServices>();
  const AccountDisplay display(store, services);
  const std::string language = store.getLanguage();
  const auto& rp = context_.get<AccountController>().loginRp();
  // plan is null when any level of the login data is missing, and the helpers below receive that
  // null. Otherwise it points into the controller's data, so it is used within this call and not
  // stored.
  const ActivePlan* plan =
      rp && rp->data && rp->data->activePlan ? &*rp->data->activePlan : nullptr;
  const Argb secondary = kit::colors(context_).secondaryColor;
  const double dateProgress =
      AccountDisplay::calculateDateProgress(plan, context_.get<Scheduler>().now());
  // The sentences keep their "{}" for the remaining amount, which shows in the text's colour.
  const auto totalDays = AccountDisplay::totalDays(plan);
  // Without a total the sentence is "{}" alone, so the tile shows just the amount.
  const std::string daysSentence =
      totalDays ? tr.plural("daysLeftOfTotal", *totalDays, {"{}"}) : std::string("{}");
  time_->set(QString::fromStdString(tr.tr("homeTimeCredit")),
             textSpanDetail(daysSentence, AccountDisplay::usedDaysStr(plan), language, secondary),
             dateProgress, std::nullopt);
  // An unset flag, which is also the case without a plan, counts as limited for the sentence and
  // the title but reaches the slider still unset.
  const std::optional<bool> unlimited = plan ? plan->isPlanTrafficAmountUnlimited : std::nullopt;
  const std::string unit = display.getTrafficUnit(plan);
  // An unlimited plan has no total to name, so its sentence is the amount and the unit: with the
  // unit "GB" it is "{} GB".
  const std::string trafficSentence =
      unlimited.value_or(false)
          ? "{} " + unit
          : tr.tr("amountLeftOfTotal",
                  {"{}", AccountDisplay::totalTrafficAmount(plan) + " " + unit});
  traffic_->set(
      QString::fromStdString(
          tr.tr(unlimited.value_or(false) ? "homeTrafficCreditUltimate" : "homeTrafficCredit")),
      textSpanDetail(trafficSentence, AccountDisplay::usedTrafficStr(plan), language, secondary),
      AccountDisplay::calculateTrafficProgress(plan), unlimited);
}

QWidget* AccountPlanInformation::buildPlanCard() {
  const auto& tr = context_.get<Translations>();
  const auto& store = context_.get<SharedStore>();
  const AccountDisplay display(store, context_.get<UtilServices>());
  const auto& rp = context_.get<AccountController>().loginRp();
  const Data* data = rp && rp->data ? &*rp->data : nullptr;
  const auto& family = kit::fonts(context_).families().appFont;
  const QFont heading = kit::font(family, 13, 800);
  const QFont small = kit::font(family, 11, 400);
  constexpr Argb kDimWhite = 0xB3FFFFFF;

  // The card is created without a parent, so the caller of this method has to take it over.
  auto* card = new PlanCard;
  // What lies behind the card, before it opens: the card shows it blurred.
  if (QWidget* top = window()) {
    card->setProperty("backdrop", top->grab());
    // As wide as the popup allows: the window less its margins.
    card->setFixedWidth(std::max(0, top->width() - 2 * nearestPixels(kit::units(context_).w(10))));
  }
  // Without a parent the card has no direction to inherit, so it is copied from this widget.
  card->setLayoutDirection(layoutDirection());
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(15, 15, 15, 15);
  column->setSpacing(10);

  // Adds a row with a picture and a text column, and hands the column back through the reference
  // so that the caller can fill it.
  auto section = [&](const char* picture, QVBoxLayout*& texts) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* view = new GlyphPicture(QString::fromLatin1(picture), QSize(30, 30), card);
    row->addWidget(view, 0, Qt::AlignTop);
    texts = new QVBoxLayout;
    texts->setSpacing(0);
    row->addLayout(texts, 1);
    column->addLayout(row);
  };

  QVBoxLayout* current = nullptr;
  section("assets/images/current_plan.png", current);
  current->addWidget(textLabel(card, QStringLiteral("currentActivePlanLabel"),
                               QString::fromStdString(tr.tr("currentActivePlan")), heading,
                               0xFFFFFFFF));
  current->addSpacing(5);
  const std::string activeTitle =
      data && data->activePlan
          ? display.getCurrentActivePlanTitle(data->activePlan->titleTranslations)
          : "";
  current->addWidget(textLabel(card, QStringLiteral("activePlanTitle"),
                               QString::fromStdString(activeTitle), small, kDimWhite));

  auto* divider = new QWidget(card);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.12);"));
  column->addWidget(divider);

  QVBoxLayout* next = nullptr;
  section("assets/images/next_plan.png", next);
  next->addWidget(textLabel(card, QStringLiteral("nextUpcomingPlanLabel"),
                            QString::fromStdString(tr.tr("nextUpcomingPlan")), heading,
                            0xFFFFFFFF));
  // An empty list and a missing one differ: the empty one shows the notice and perhaps the link,
  // the missing one leaves the section with just its heading.
  if (data && data->inQueuePlans && data->inQueuePlans->empty()) {
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    QLabel* none =
        textLabel(card, QStringLiteral("notHaveUpcomingPlan"),
                  QString::fromStdString(tr.tr("notHaveUpcomingPlan")), small, kDimWhite);
    // A wrapping label beside a stretch asks for a narrow column and wraps a short text; on one
    // line while it fits beside the picture (and the link), wrapped across the row otherwise.
    const int room =
        card->maximumWidth() - 2 * 15 - 30 - 10 - 4 -
        QFontMetrics(small).horizontalAdvance(QString::fromStdString(tr.tr("reserveNow")));
    // For a card of 340, the margins, picture and gaps leave 340 - 30 - 30 - 10 - 4 = 266. With a
    // link text of 80 the notice may take 186 before it wraps. The link's width is subtracted even
    // when no link follows.
    const bool fits = QFontMetrics(small).horizontalAdvance(none->text()) <= room;
    none->setWordWrap(!fits);
    line->addWidget(none, fits ? 0 : 1);
    if (isRenewLinkExist(rp ? &*rp : nullptr)) {
      auto* link = new LinkLabel(
          [this] {
            // The login data is fetched again at the tap, because what was read while building the
            // card may be outdated by then.
            const auto& dashboard = context_.get<AccountController>().loginRp();
            openRenewLink(dashboard ? &*dashboard : nullptr, context_.get<UtilServices>());
          },
          card);
      link->setObjectName(QStringLiteral("reserveNowLink"));
      QFont f = small;
      f.setUnderline(true);
      link->setFont(f);
      link->setText(QString::fromStdString(tr.tr("reserveNow")));
      QPalette palette = link->palette();
      palette.setColor(QPalette::WindowText, kit::color(0xFFFF9E02));
      link->setPalette(palette);
      link->setCursor(Qt::PointingHandCursor);
      line->addWidget(link);
    }
    line->addStretch(1);
    next->addLayout(line);
  }
  next->addSpacing(5);
  // An empty list passes this test too, but the loop then adds nothing. The object names count
  // from 0: queuedPlan0, queuedPlan1.
  if (data && data->inQueuePlans) {
    int i = 0;
    for (const auto& queued : *data->inQueuePlans)
      next->addWidget(textLabel(
          card, QStringLiteral("queuedPlan%1").arg(i++),
          QString::fromStdString(display.getCurrentActivePlanTitle(queued.titleTranslations)),
          small, kDimWhite));
  }
  return card;
}

}  // namespace app

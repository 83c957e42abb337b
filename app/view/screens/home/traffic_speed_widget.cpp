/*
 * Draws a card with two scrolling speed charts, upload above download, with text rows on top and a
 * frosted strip at the left. A one-second timer appends the current speeds and restarts an
 * animation whose value t_ both scrolls the curves and blends the old scale into the new one. The
 * texts take another path: they follow TrafficSender::changed, independent of the timer. Painting
 * draws the charts into an image first, because the strip is made from a blurred copy of those
 * pixels.
 */
#include "app/view/screens/home/traffic_speed_widget.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>
#include <map>

#include "app/core/context.h"
#include "app/core/utils/number_text.h"
#include "app/logic/traffic/traffic_format.h"
#include "app/logic/traffic/traffic_sender.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/home/spark_geometry.h"
#include "app/view/theme/app_colors_schema.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/glyph_picture.h"
#include "app/view/widgets/image_blur.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

constexpr Argb kUpColor = 0xFF3CA55C;
constexpr Argb kDownColor = 0xFF0094FF;

// Scales the colour's own alpha rather than replacing it: an alpha of 0.5 at opacity 0.10 gives
// 0.05.
QColor withOpacity(Argb argb, double opacity) {
  QColor c = QColor::fromRgba(argb);
  c.setAlphaF(c.alphaF() * opacity);
  return c;
}

QLabel* styledLabel(QWidget* parent, const QString& name, const std::string& family, double px,
                    int weight, double opacity) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  QFont font(QString::fromStdString(family));
  // QFont takes whole pixel sizes above zero, so a very small scaled size is held at 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
  font.setWeight(static_cast<QFont::Weight>(weight));
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, withOpacity(0xFFFFFFFF, opacity));
  label->setPalette(palette);
  label->setLayoutDirection(Qt::LeftToRight);
  return label;
}

void paintChart(QPainter& p, const QRectF& box, const std::vector<double>& samples, double t,
                double prev, double cur, Argb color) {
  const auto points = sparkPoints(samples, box.width(), box.height(), t, prev, cur);
  if (points.empty()) return;
  p.save();
  p.translate(box.topLeft());
  // The curve begins and ends outside the box, so the clip cuts the overhang and keeps the stroke
  // out of the other chart. The restore() below brings back the caller's clip and origin.
  p.setClipRect(QRectF(0, 0, box.width(), box.height()));
  // The same 0.28 as in sparkPoints, so the gradient starts at the highest level a point can
  // reach; change both together.
  const double top = 0.28 * box.height();
  QLinearGradient fill(QPointF(0, top), QPointF(box.width(), box.height()));
  fill.setColorAt(0, withOpacity(color, 0.30));
  fill.setColorAt(1, withOpacity(color, 0.10));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(sparkAreaPath(points, box.height()));
  QPen pen(withOpacity(color, 0.60), 1.5);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(sparkLinePath(points));
  p.restore();
}

}  // namespace

TrafficSpeedWidget::TrafficSpeedWidget(Context& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      ts_(context.get<TrafficSender>()),
      colors_(createDarkThemeColorsSchema(context)) {
  setObjectName(QStringLiteral("TrafficSpeedWidget"));
  // The card is not mirrored for right-to-left languages: the strip and the arrows are painted at
  // fixed sides, and the texts have to stay in step with them.
  setLayoutDirection(Qt::LeftToRight);
  const auto& su = context.get<ScreenUtil>();
  setFixedHeight(static_cast<int>(std::lround(su.w(80))));

  controller_.setStartValue(0.0);
  controller_.setEndValue(1.0);
  // As long as the timer's period, so one scroll ends about when the next sample arrives; with the
  // linear curve the movement looks continuous.
  controller_.setDuration(1000);
  controller_.setEasingCurve(QEasingCurve::Linear);
  connect(&controller_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    t_ = v.toDouble();
    update();
  });

  auto* column = new QVBoxLayout(this);
  const int vInset = static_cast<int>(std::lround(su.w(6)));
  const int hInset = static_cast<int>(std::lround(su.w(8)));
  column->setContentsMargins(hInset, vInset, hInset, vInset);
  column->setSpacing(0);
  upRow_ = new QWidget(this);
  downRow_ = new QWidget(this);
  up_ = makeTexts(upRow_, "up");
  down_ = makeTexts(downRow_, "down");
  column->addWidget(upRow_, 1);
  column->addWidget(downRow_, 1);

  connect(&ts_, &TrafficSender::changed, this, [this] { refreshTexts(); });
  // Shows the current values at once instead of leaving the labels empty until the first change.
  refreshTexts();
  timer_ = context.get<Scheduler>().every(std::chrono::seconds(1), [this] { pushSample(); });
}

// The timer's callback uses this, so it is cancelled before the members it touches are destroyed.
TrafficSpeedWidget::~TrafficSpeedWidget() { timer_.cancel(); }

// Builds one row's four labels, with object names such as upSpeedValue. The labels are children of
// the row, so the returned struct holds pointers it does not own.
TrafficSpeedWidget::Texts TrafficSpeedWidget::makeTexts(QWidget* row, const char* prefix) {
  const auto& su = context_.get<ScreenUtil>();
  const auto& fonts = context_.get<AppFonts>().families();
  const QString p = QString::fromLatin1(prefix);
  Texts t{};
  // Persian and Arabic write the units as words: in the language's own font, large enough to
  // read on the frosted strip. Every text full white: the strip, lit by the chart behind it, is
  // light enough that a faded white reads under 4.5:1; size and weight set the units apart.
  const bool unitWords = context_.get<Translations>().isRightToLeft();
  const std::string unitFamily =
      unitWords ? kit::fonts(context_).appFont() : fonts.appFont_nunito_extra;
  // The Latin units as large as the words: at 8 and 9 sp their capitals were 6 px high on a
  // Windows screen, too small to read at a glance.
  t.speedValue = styledLabel(row, p + "SpeedValue", fonts.appFont_nunito_bold, su.sp(11), 700, 1);
  t.speedUnit = styledLabel(row, p + "SpeedUnit", unitFamily, su.sp(11), 600, 1);
  t.totalValue = styledLabel(row, p + "TotalValue", fonts.appFont_nunito_extra, su.sp(10), 500, 1);
  t.totalUnit = styledLabel(row, p + "TotalUnit", unitFamily, su.sp(10), 500, 1);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(static_cast<int>(std::lround(su.h(1))));
  // With the equal stretch at the end, this centres the two lines in the row's height.
  column->addStretch(1);
  const int gap = static_cast<int>(std::lround(su.w(3)));
  for (auto [value, unit] : {std::pair{t.speedValue, t.speedUnit}, {t.totalValue, t.totalUnit}}) {
    auto* line = new QHBoxLayout;
    line->setSpacing(gap);
    line->addWidget(value, 0, Qt::AlignBottom);
    line->addWidget(unit, 0, Qt::AlignBottom);
    // Takes the spare width, so that the unit stays right beside its value.
    line->addStretch(1);
    column->addLayout(line);
  }
  column->addStretch(1);
  return t;
}

void TrafficSpeedWidget::refreshTexts() {
  const auto& tr = context_.get<Translations>();
  // The unit as the language writes it.
  const auto unit = [&tr](const std::string& symbol) {
    // Holds translation keys, not translated words, so one static map serves every language. A
    // symbol it lacks, such as "TB", is shown as it stands.
    static const std::map<std::string, std::string, std::less<>> keys = {
        {"B", "unitB"},     {"KB", "unitKB"},     {"MB", "unitMB"},    {"GB", "unitGB"},
        {"B/s", "unitBps"}, {"KB/s", "unitKBps"}, {"MB/s", "unitMBps"}};
    const auto it = keys.find(symbol);
    return it == keys.end() ? QString::fromStdString(symbol) : tr.qtr(it->second);
  };
  const std::string& language = tr.language();
  auto show = [&unit, &language](const Texts& t, std::int64_t speed, double total) {
    // Number and unit come apart here because each has its own label, and the number is localized
    // while the unit is translated.
    const auto [sv, su] = formatSpeed(speed);
    const auto [tv, tu] = formatBytes(total);
    t.speedValue->setText(QString::fromStdString(localNumber(sv, language)));
    t.speedUnit->setText(unit(su));
    t.totalValue->setText(QString::fromStdString(localNumber(tv, language)));
    t.totalUnit->setText(unit(tu));
  };
  show(up_, ts_.uploadSpeed, ts_.uploadTotal);
  show(down_, ts_.downloadSpeed, ts_.downloadTotal);
}

// Runs on every tick, even when the speeds have not changed, so the chart keeps scrolling.
void TrafficSpeedWidget::pushSample() {
  upSamples_.push_back(static_cast<double>(ts_.uploadSpeed));
  downSamples_.push_back(static_cast<double>(ts_.downloadSpeed));
  // One sample is added per call, so dropping one is enough. Once the list is full, this shift
  // matches the finished scroll: a sample at index 5 stands at 3 steps when t is 1, and at index 4
  // it stands at 3 steps again when t is 0, so the curve does not jump.
  if (upSamples_.size() > kSamples) upSamples_.erase(upSamples_.begin());
  if (downSamples_.size() > kSamples) downSamples_.erase(downSamples_.begin());
  // The old maximum is saved before it is recomputed, because the scale starts from it: going from
  // 100 to 200, the chart is scaled to 150 at t = 0.5.
  prevMaxUp_ = maxUp_;
  maxUp_ = sparkMaxOf(upSamples_);
  prevMaxDown_ = maxDown_;
  maxDown_ = sparkMaxOf(downSamples_);
  // start() does nothing on a running animation, so a run that has not quite ended is stopped
  // first.
  controller_.stop();
  t_ = 0;
  controller_.setCurrentTime(0);
  controller_.start();
  update();
}

void TrafficSpeedWidget::paintCharts(QPainter& p, const QRectF& card) {
  const auto& su = context_.get<ScreenUtil>();
  QPainterPath clip;
  clip.addRoundedRect(card, su.r(10), su.r(10));
  p.setClipPath(clip);
  p.fillRect(card, QColor::fromRgba(colors_.cardColor));
  const double half = card.height() / 2;
  // Each half is scaled to its own maximum, so equal heights in the two charts do not mean equal
  // speeds.
  paintChart(p, QRectF(0, 0, card.width(), half), upSamples_, t_, prevMaxUp_, maxUp_, kUpColor);
  paintChart(p, QRectF(0, half, card.width(), half), downSamples_, t_, prevMaxDown_, maxDown_,
             kDownColor);
  // Drawn last, centred on the seam, so that it lies over both charts.
  p.fillRect(QRectF(0, half - 0.5, card.width(), 1), QColor::fromRgba(colors_.dividerColor));
}

void TrafficSpeedWidget::paintEvent(QPaintEvent*) {
  const auto& su = context_.get<ScreenUtil>();
  const QRectF card(rect());
  const double dpr = devicePixelRatioF();
  // Sized in device pixels to stay sharp: a 300 x 80 card at a ratio of 1.5 needs 450 x 120. With
  // the ratio set on the image, paintCharts still works in logical units.
  QImage layer((card.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    // The inner scope ends this painter before the layer is drawn and copied below.
    QPainter lp(&layer);
    lp.setRenderHint(QPainter::Antialiasing);
    paintCharts(lp, card);
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.drawImage(QPointF(0, 0), layer);

  // The frosted strip: what lies behind it blurred and brightened from the left.
  const double strip = std::min(card.width(), su.w(40));
  QPainterPath clip;
  clip.addRoundedRect(card, su.r(10), su.r(10));
  p.setClipPath(clip);
  // copy() counts device pixels, hence the factor: a strip 40 wide at a ratio of 1.5 is 60 pixels.
  const QRect source(0, 0, static_cast<int>(std::ceil(strip * dpr)), layer.height());
  QImage behind = layer.copy(source);
  // Blurred again only when what lies behind the strip has changed (an idle chart scrolls the
  // same flat line under it frame after frame).
  if (behind != stripBehind_ || dpr != stripDpr_ || strip_.isNull()) {
    // The blur works on device pixels, so its 8 grows with the ratio to look alike on every
    // screen.
    strip_ = app::blurred(behind, 8 * dpr);
    strip_.setDevicePixelRatio(dpr);
    stripBehind_ = std::move(behind);
    stripDpr_ = dpr;
  }
  p.drawImage(QPointF(0, 0), strip_);
  QLinearGradient sheen(QPointF(0, 0), QPointF(strip, 0));
  sheen.setColorAt(0, withOpacity(0xFFFFFFFF, 0.14));
  sheen.setColorAt(0.05, withOpacity(0xFFFFFFFF, 0.10));
  sheen.setColorAt(1, withOpacity(0xFFFFFFFF, 0));
  p.fillRect(QRectF(0, 0, strip, card.height()), sheen);

  const double arrow = su.r(12);
  const double half = card.height() / 2;
  // The left edge of both arrows: a card 300 wide with a margin of 6 and an arrow of 12 gives 282.
  // They are painted after the charts and the strip, so neither covers them.
  const double right = card.width() - su.w(6) - arrow;
  GlyphPicture::paintAsset(p, QStringLiteral("assets/images/arrow_up.svg"),
                           QRectF(right, su.h(5), arrow, arrow),
                           QBrush(QColor::fromRgba(kUpColor)));
  GlyphPicture::paintAsset(p, QStringLiteral("assets/images/arrow_down.svg"),
                           QRectF(right, half + su.h(5), arrow, arrow),
                           QBrush(QColor::fromRgba(kDownColor)));
}

}  // namespace app

#include "app/view/widgets/toast_host.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <utility>

#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

constexpr const char* kKeepClear = "orvantaKeepClearOfToasts";
constexpr int kBottomGap = 48;
constexpr int kGap = 8;

}  // namespace

namespace {

// Places the window's toasts again when a view they keep clear of appears, moves or grows: a
// toast raised on one screen stays up while the next one opens under it.
class KeepClearWatcher : public QObject {
 public:
  explicit KeepClearWatcher(QWidget& view) : QObject(&view) { view.installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) {
      // The host declares no meta-object of its own: found by its name, then by its type.
      QWidget* window = static_cast<QWidget*>(watched)->window();
      for (QWidget* layer : window->findChildren<QWidget*>(QStringLiteral("toastLayer"))) {
        if (auto* host = dynamic_cast<ToastHost*>(layer); host && host->isVisible()) {
          host->relayout();
        }
      }
    }
    return false;
  }
};

}  // namespace

void keepClearOfToasts(QWidget& view) {
  if (view.property(kKeepClear).toBool()) return;
  view.setProperty(kKeepClear, true);
  new KeepClearWatcher(view);
}

bool keepsClearOfToasts(const QWidget& view) { return view.property(kKeepClear).toBool(); }

Toast::Toast(Context& context, const QString& text, Argb background, QWidget* parent)
    : QWidget(parent), background_(background) {
  setObjectName(background == kErrorToastColor ? QStringLiteral("errorToast")
                                               : QStringLiteral("successToast"));
  setLayoutDirection(Qt::RightToLeft);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  AppTextArgs args;
  args.text = text;
  args.color = 0xFFFFFFFF;
  args.textAlign = Qt::AlignCenter;
  auto* label = new AppText(context, std::move(args), this);
  label->setObjectName(QStringLiteral("toastText"));
  layout->addWidget(label);
}

QString Toast::text() const {
  auto* label = findChild<AppText*>(QStringLiteral("toastText"));
  return label ? label->text() : QString();
}

int Toast::widthOnOneLine() const {
  auto* label = findChild<AppText*>(QStringLiteral("toastText"));
  const QMargins margins = layout()->contentsMargins();
  // A pixel more than the advance: a text laid out in exactly its advance may still wrap.
  return (label ? label->fontMetrics().horizontalAdvance(label->text()) + 1 : 0) + margins.left() +
         margins.right();
}

void Toast::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kit::color(background_));
  p.drawRoundedRect(QRectF(rect()), 15, 15);
}

ToastHost::ToastHost(Context& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName(QStringLiteral("toastLayer"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

Toast* ToastHost::show(const QString& text, Argb background, std::chrono::milliseconds duration) {
  auto* toast = new Toast(context_, text, background, this);
  toasts_.emplace_back(toast);
  QWidget::show();
  raise();
  toast->show();
  relayout();
  QPointer<ToastHost> self(this);
  QPointer<Toast> which(toast);
  context_.get<Scheduler>().callAfter(duration, [self, which] {
    if (self && which) self->remove(which);
  });
  return toast;
}

void ToastHost::remove(Toast* toast) {
  std::erase_if(toasts_, [toast](const QPointer<Toast>& t) { return !t || t == toast; });
  toast->hide();
  toast->deleteLater();
  if (toasts_.empty()) hide();
  relayout();
}

void ToastHost::dismiss(std::optional<Argb> background) {
  for (Toast* toast : toasts())
    if (!background || toast->background() == *background) remove(toast);
}

std::vector<Toast*> ToastHost::toasts() const {
  std::vector<Toast*> live;
  for (const auto& t : toasts_)
    if (t) live.push_back(t);
  return live;
}

int ToastHost::stackBottom(int stackHeight, int stackWidth) const {
  const int fallback = height() - kBottomGap;
  QWidget* scope = parentWidget();
  if (!scope) return fallback;
  std::vector<QRect> clear;
  for (const QWidget* view : scope->findChildren<QWidget*>()) {
    if (!view->property(kKeepClear).toBool() || !view->isVisible()) continue;
    clear.emplace_back(mapFrom(scope, view->mapTo(scope, QPoint(0, 0))), view->size());
  }
  // The bottom first, then just above each marked view, lowest first; where no such place is
  // clear (a tall toast between two marked views), the same places without the gap, and just
  // below each marked view.
  std::vector<int> candidates{fallback};
  for (const QRect& r : clear) candidates.push_back(std::min(fallback, r.top() - kGap));
  std::sort(candidates.begin() + 1, candidates.end(), std::greater<>());
  const std::size_t spaced = candidates.size();
  for (const QRect& r : clear) {
    candidates.push_back(std::min(fallback, r.top()));
    candidates.push_back(std::min(fallback, r.top() + r.height() + stackHeight));
  }
  std::sort(candidates.begin() + static_cast<std::ptrdiff_t>(spaced), candidates.end(),
            std::greater<>());
  const int left = (width() - stackWidth) / 2;
  int best = fallback;
  long long bestCovered = -1;
  for (const int bottom : candidates) {
    if (bottom - stackHeight < 0) continue;
    const QRect stack(left, bottom - stackHeight, stackWidth, stackHeight);
    long long covered = 0;
    for (const QRect& r : clear) {
      const QRect both = r & stack;
      covered += static_cast<long long>(both.width()) * both.height();
    }
    if (covered == 0) return bottom;
    if (bestCovered < 0 || covered < bestCovered) best = bottom, bestCovered = covered;
  }
  return best;
}

void ToastHost::relayout() {
  const int maxWidth = std::max(40, width() - 48);
  std::vector<std::pair<Toast*, QSize>> sized;
  int stackHeight = 0, stackWidth = 0;
  for (auto it = toasts_.rbegin(); it != toasts_.rend(); ++it) {
    Toast* toast = *it;
    if (!toast) continue;
    toast->setMaximumWidth(maxWidth);
    toast->adjustSize();
    // As wide as its text on one line allows: the label's own guess may wrap a long text
    // into a narrow, tall toast that finds no room between the views it keeps clear of.
    QSize size = toast->sizeHint().boundedTo(QSize(maxWidth, height()));
    size.setWidth(std::clamp(toast->widthOnOneLine(), size.width(), maxWidth));
    if (toast->layout()->hasHeightForWidth())
      size.setHeight(toast->layout()->totalHeightForWidth(size.width()));
    stackHeight += (sized.empty() ? 0 : kGap) + size.height();
    stackWidth = std::max(stackWidth, size.width());
    sized.emplace_back(toast, size);
  }
  int bottom = stackBottom(stackHeight, stackWidth);
  for (const auto& [toast, size] : sized) {
    toast->setGeometry((width() - size.width()) / 2, bottom - size.height(), size.width(),
                       size.height());
    bottom -= size.height() + kGap;
  }
}

}  // namespace app

#include "app/view/diagnostics/ui_dump.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QWidget>

#include "app/core/constant/enums.h"
#include "app/core/context.h"
#include "app/logic/controllers/main_controller.h"
#include "app/view/widgets/custom_emoji_text.h"

namespace app {

namespace {

constexpr int kIntervalMs = 250;
// A line's text is cut here: the dump is for finding views, not for keeping documents.
constexpr int kMaxTextChars = 200;

QString textOf(const QWidget* widget) {
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->displayText();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* emoji = qobject_cast<const CustomEmojiText*>(widget)) return emoji->text();
  return {};
}

QString oneLine(QString text) {
  text.replace(QLatin1Char('\n'), QLatin1Char(' '))
      .replace(QLatin1Char('\t'), QLatin1Char(' '))
      .replace(QLatin1Char('\r'), QLatin1Char(' '));
  return text.left(kMaxTextChars);
}

void collect(const QWidget* widget, QString& out) {
  if (!widget->isVisible()) return;
  const QString text = textOf(widget);
  if (!widget->objectName().isEmpty() || !text.isEmpty()) {
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    out += QStringLiteral("%1\t%2,%3,%4,%5\t%6\n")
               .arg(oneLine(widget->objectName()))
               .arg(at.x())
               .arg(at.y())
               .arg(widget->width())
               .arg(widget->height())
               .arg(oneLine(text));
  }
  for (const QObject* child : widget->children())
    if (child->isWidgetType()) collect(static_cast<const QWidget*>(child), out);
}


}  // namespace

UiDump::UiDump(Context& context, QString path, QObject* parent)
    : QObject(parent), context_(context), path_(std::move(path)) {
  timer_.setInterval(kIntervalMs);
  connect(&timer_, &QTimer::timeout, this, [this] { write(); });
  timer_.start();
}

QString UiDump::snapshot() {
  QString out;
  for (const QWidget* top : QApplication::topLevelWidgets()) collect(top, out);
  return out;
}

void UiDump::installFromEnvironment(Context& context, QObject* parent) {
  const QString path = qEnvironmentVariable("ORVANTA_UI_DUMP_FILE");
  if (!path.isEmpty()) new UiDump(context, path, parent);
}

void UiDump::write() {
  QString now = snapshot();
  if (auto* controller = context_.find<MainController>()) {
    const std::string_view status = name(controller->vpnStatus());
    now += QStringLiteral("vpnStatus\t-\t%1\n")
               .arg(QString::fromUtf8(status.data(), static_cast<qsizetype>(status.size())));
  }
  if (now == last_) return;
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return;
  const QByteArray bytes = now.toUtf8();
  if (file.write(bytes) != bytes.size() || !file.commit()) return;
  last_ = now;
}

}  // namespace app

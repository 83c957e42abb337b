#include "app/view/diagnostics/ui_dump.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "app/core/constant/enums.h"
#include "app/core/context.h"
#include "app/logic/controllers/connection_controller.h"
#include "app/view/diagnostics/painted_texts.h"
#include "app/view/widgets/cached_network_image.h"
#include "app/view/widgets/cached_network_svg_image.h"
#include "app/view/widgets/custom_emoji_text.h"
#include "app/view/widgets/linear_gradient_text.h"
#include "app/view/widgets/loading_overlay.h"
#include "app/view/widgets/toast_host.h"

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
  if (auto* gradient = dynamic_cast<const LinearGradientText*>(widget)) return gradient->text();
  return {};
}

// The colours the text of `widget` is drawn in ("#AARRGGBB", a gradient's separated by ","),
// when it shows a text and takes input.
std::optional<QString> textColorOf(const QWidget* widget, const QString& text) {
  if (text.trimmed().isEmpty() || !widget->isEnabled()) return std::nullopt;
  if (auto* emoji = qobject_cast<const CustomEmojiText*>(widget))
    return emoji->textColor().name(QColor::HexArgb);
  if (auto* gradient = dynamic_cast<const LinearGradientText*>(widget)) {
    QStringList stops;
    for (const Argb stop : gradient->colors())
      stops << QColor::fromRgba(stop).name(QColor::HexArgb);
    return stops.join(QLatin1Char(','));
  }
  const QPalette::ColorRole role =
      qobject_cast<const QLineEdit*>(widget) ? QPalette::Text : widget->foregroundRole();
  return widget->palette().color(role).name(QColor::HexArgb);
}

// Whether a toast hides what lies under it, or is looked through (to tell which views a toast
// covers that would be seen without it).
enum class Toasts { hide, lookedThrough };

// The view drawn on top at `at`, a point inside `widget` in its own coordinates: the last child
// there, and within it its last child there, and so on. A view that takes no input, shows no text
// of its own and fills its parent (a layer for toasts, a background picture) is looked through;
// the loading overlay never is while it shows.
QWidget* viewAt(QWidget* widget, const QPoint& at, Toasts toasts) {
  const QObjectList& children = widget->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!(*it)->isWidgetType()) continue;
    auto* child = static_cast<QWidget*>(*it);
    if (!child->isVisible() || child->isWindow() || !child->geometry().contains(at)) continue;
    if (toasts == Toasts::lookedThrough && child->objectName() == QLatin1String("toastLayer"))
      continue;
    if (QWidget* found = viewAt(child, at - child->pos(), toasts)) return found;
  }
  // The loading overlay lets input through as it shrinks away, but its mask and box are still
  // drawn over what lies under it until it hides.
  const bool lookThrough = widget->testAttribute(Qt::WA_TransparentForMouseEvents) &&
                           !dynamic_cast<const LoadingOverlay*>(widget) &&
                           textOf(widget).isEmpty() && widget->parentWidget() &&
                           widget->geometry() == widget->parentWidget()->rect();
  return lookThrough ? nullptr : widget;
}

// Whether `top`, the view found at a point, leaves `widget` to be seen there.
bool leavesSeen(const QWidget* top, const QWidget* widget) {
  return top && (top == widget || widget->isAncestorOf(top) || top->isAncestorOf(widget));
}

// The application's visible windows, found once a dump: Qt finds its top-level windows by a
// walk over every widget of the application, and a dump asks for thousands of points.
struct Windows {
  std::vector<std::pair<QWidget*, QRect>> shown;  // each with its frame on the screen
  bool embedded = false;  // one of them is a native child of another program's window

  static Windows now() {
    Windows windows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      const QWindow* native = top->windowHandle();
      windows.embedded = windows.embedded || (native && native->parent());
      windows.shown.emplace_back(top, top->frameGeometry());
    }
    return windows;
  }
};

// The window of the application on top at `global`, a point inside `widget`'s window. A window
// whose native window is a child of another program's (the Windows program's view in its host
// window) is none of Qt's top-level windows there: it is on top where it lies.
// When only one of the application's windows lies at the point, it is the answer without asking
// the window system: a dump asks for thousands of points, and each question is a round trip.
QWidget* windowAt(const QWidget* widget, const QPoint& global, const Windows& windows) {
  QWidget* only = nullptr;
  int count = 0;
  for (const auto& [top, frame] : windows.shown) {
    if (!frame.contains(global)) continue;
    only = top;
    ++count;
  }
  if (count == 1 && !windows.embedded) return only;
  if (QWidget* window = QApplication::topLevelAt(global)) return window;
  QWidget* own = widget->window();
  const QWindow* native = own ? own->windowHandle() : nullptr;
  if (!native || !native->parent()) return nullptr;
  return own->rect().contains(own->mapFromGlobal(global)) ? own : nullptr;
}

bool seenAt(const QWidget* widget, const QPoint& global, Toasts toasts, const Windows& windows) {
  QWidget* window = windowAt(widget, global, windows);
  return window && leavesSeen(viewAt(window, window->mapFromGlobal(global), toasts), widget);
}

// The part of `area` (in `widget`) seen on the screen, or "-": from its middle, as far along
// each axis as no other view lies over it (a toast over half of a text leaves the other half).
QString shownPart(const QWidget* widget, const QRect& area, Toasts toasts, const Windows& windows) {
  const auto seen = [toasts, &windows](const QWidget* view, const QPoint& global) {
    return seenAt(view, global, toasts, windows);
  };
  const QRect visible = widget->visibleRegion().boundingRect() & area;
  if (visible.isEmpty()) return QStringLiteral("-");
  QRect onScreen(widget->mapToGlobal(visible.topLeft()), visible.size());
  const QPoint middle = onScreen.center();
  if (!seen(widget, middle)) return QStringLiteral("-");
  constexpr int kStep = 4;
  int left = middle.x(), right = middle.x(), top = middle.y(), bottom = middle.y();
  while (left - kStep >= onScreen.left() && seen(widget, {left - kStep, middle.y()})) left -= kStep;
  while (right + kStep <= onScreen.right() && seen(widget, {right + kStep, middle.y()}))
    right += kStep;
  while (top - kStep >= onScreen.top() && seen(widget, {middle.x(), top - kStep})) top -= kStep;
  while (bottom + kStep <= onScreen.bottom() && seen(widget, {middle.x(), bottom + kStep}))
    bottom += kStep;
  // Up to the edge when the last step reached it.
  if (left - kStep < onScreen.left()) left = onScreen.left();
  if (right + kStep > onScreen.right()) right = onScreen.right();
  if (top - kStep < onScreen.top()) top = onScreen.top();
  if (bottom + kStep > onScreen.bottom()) bottom = onScreen.bottom();
  onScreen = QRect(QPoint(left, top), QPoint(right, bottom));
  return QStringLiteral("%1,%2,%3,%4")
      .arg(onScreen.x())
      .arg(onScreen.y())
      .arg(onScreen.width())
      .arg(onScreen.height());
}

// Where a text's strokes stand in its view, and its font.
struct Extent {
  QRect box;
  QFont font;
};

Extent laidOut(const QFont& font, const QRect& area, int flags, const QString& text) {
  return {inkExtent(font, area, flags, text), font};
}

// A label's rich text (the program writes no Markdown) as its document lays it out: as wide as
// its widest line (at most the label's width where it wraps), as tall as its lines.
Extent richExtent(const QLabel* label, const QString& text, const QRect& area) {
  QTextDocument document;
  document.setDefaultFont(label->font());
  document.setDocumentMargin(0);
  QTextOption option = document.defaultTextOption();
  option.setTextDirection(label->layoutDirection());
  option.setWrapMode(label->wordWrap() ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                       : QTextOption::NoWrap);
  document.setDefaultTextOption(option);
  document.setHtml(text);
  if (label->wordWrap()) document.setTextWidth(area.width());
  const QSize size(static_cast<int>(std::ceil(
                       label->wordWrap() ? std::min<qreal>(document.idealWidth(), area.width())
                                         : document.idealWidth())),
                   static_cast<int>(std::ceil(document.size().height())));
  const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
  return {QStyle::alignedRect(Qt::LeftToRight, align, size, area), label->font()};
}

// A menu entry stands in a row as wide as the menu: the menu asks for the width its widest
// entry needs with the style's columns and margins, and an entry needs no more than that.
Extent menuEntryExtent(const QMenu* menu, const QRect& row, const QString& entry) {
  const int needed = menu->sizeHint().width() - (menu->width() - row.width());
  const Extent ink = laidOut(menu->font(), row, Qt::AlignVCenter | Qt::AlignLeft, entry);
  const int left =
      menu->layoutDirection() == Qt::RightToLeft ? row.right() + 1 - needed : row.left();
  return {QRect(left, ink.box.top(), needed, ink.box.height()), ink.font};
}

// Where the view draws its own text (the text of its line): as it named it at its last paint,
// as a label or a field lays it out, or centred in a button; none for a view not drawn yet.
std::optional<Extent> extentOf(const QWidget* widget, const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  if (const auto drawn = drawnText(*widget)) return Extent{drawn->extent, drawn->font};
  if (auto* label = qobject_cast<const QLabel*>(widget)) {
    const int margin = label->margin();
    const QRect area = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const Qt::TextFormat format = label->textFormat();
    if (format == Qt::RichText || format == Qt::MarkdownText ||
        (format == Qt::AutoText && Qt::mightBeRichText(text)))
      return richExtent(label, text, area);
    int flags = int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()));
    if (label->wordWrap()) flags |= Qt::TextWordWrap;
    return laidOut(label->font(), area, flags, text);
  }
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
    const QRect area = edit->contentsRect().marginsRemoved(edit->textMargins());
    return laidOut(edit->font(), area,
                   int(QStyle::visualAlignment(edit->layoutDirection(), edit->alignment())), text);
  }
  if (qobject_cast<const QAbstractButton*>(widget))
    return laidOut(widget->font(), widget->rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text);
  return std::nullopt;
}

// "<x>,<y>,<width>,<height>\t<pixel size>,<weight>": where the text's strokes stand in
// `widget`'s window, and its font; "-\t-" without an extent.
QString extentFields(const QWidget* widget, const std::optional<Extent>& extent) {
  if (!extent) return QStringLiteral("-\t-");
  const QPoint at = widget->mapTo(widget->window(), extent->box.topLeft());
  return QStringLiteral("%1,%2,%3,%4\t%5,%6")
      .arg(at.x())
      .arg(at.y())
      .arg(extent->box.width())
      .arg(extent->box.height())
      .arg(QFontInfo(extent->font).pixelSize())
      .arg(extent->font.weight());
}

// For a view marked as showing a name: its letters and digits in the order they stand on the
// screen from left to right, as the view draws it (a label draws its line in its direction).
std::optional<QString> readingOf(const QWidget* widget, const QString& text) {
  if (!showsName(*widget) || text.trimmed().isEmpty()) return std::nullopt;
  if (const auto drawn = drawnText(*widget)) return drawn->reading;
  if (auto* label = qobject_cast<const QLabel*>(widget))
    return leftToRight(standingLetters(text, label->font(), label->layoutDirection(), 0));
  return std::nullopt;
}

QString oneLine(QString text) {
  text.replace(QLatin1Char('\n'), QLatin1Char(' '))
      .replace(QLatin1Char('\t'), QLatin1Char(' '))
      .replace(QLatin1Char('\r'), QLatin1Char(' '));
  return text.left(kMaxTextChars);
}

// A dump as it is written, and the windows it looks at.
struct Dump {
  QString text;
  Windows windows;
};

void addLine(const QWidget* widget, const QString& name, const QRect& area, const QString& text,
             const std::optional<QString>& color, Dump& out,
             const std::optional<Extent>& extent = std::nullopt, Toasts toasts = Toasts::hide,
             const std::optional<QString>& reading = std::nullopt) {
  const QPoint at = widget->mapTo(widget->window(), area.topLeft());
  // Joined, not filled into a pattern: a view's text may itself hold "%1".
  const QChar tab = QLatin1Char('\t');
  out.text +=
      oneLine(name) + tab +
      QStringLiteral("%1,%2,%3,%4").arg(at.x()).arg(at.y()).arg(area.width()).arg(area.height()) +
      tab + oneLine(text) + tab + color.value_or(QStringLiteral("-")) + tab +
      shownPart(widget, area, toasts, out.windows) + tab + extentFields(widget, extent);
  if (reading) out.text += tab + oneLine(*reading);
  out.text += QLatin1Char('\n');
}

// ":loading" or ":failed" for a network picture that does not show yet or will not; none for
// any other view.
std::optional<QString> pictureState(const QWidget* widget) {
  std::optional<bool> failed;
  if (auto* svg = qobject_cast<const CachedNetworkSVGImage*>(widget);
      svg && svg->state() != CachedNetworkSVGImage::State::shown)
    failed = svg->state() == CachedNetworkSVGImage::State::failed;
  if (auto* raster = qobject_cast<const CachedNetworkImage*>(widget);
      raster && raster->state() != CachedNetworkImage::State::shown)
    failed = raster->state() == CachedNetworkImage::State::failed;
  if (!failed) return std::nullopt;
  return *failed ? QStringLiteral(":failed") : QStringLiteral(":loading");
}

void collect(const QWidget* widget, Dump& out) {
  if (!widget->isVisible()) return;
  // A view that draws its own text names what it drew: the text as drawn (cut short, if it was).
  const std::optional<DrawnText> drawn = drawnText(*widget);
  const QString text = drawn ? drawn->text : textOf(widget);
  const std::vector<PaintedText> painted = paintedTexts(*widget);
  // A view that names the texts it draws is measured by those lines, each over its own area.
  const std::optional<QString> color = painted.empty() ? textColorOf(widget, text) : std::nullopt;
  if (!widget->objectName().isEmpty() || !text.isEmpty())
    addLine(widget, widget->objectName(), widget->rect(), text, color, out,
            painted.empty() ? extentOf(widget, text) : std::nullopt, Toasts::hide,
            readingOf(widget, text));
  if (const auto state = pictureState(widget))
    addLine(widget, widget->objectName() + *state, widget->rect(), {}, std::nullopt, out);
  if (keepsClearOfToasts(*widget))
    addLine(widget, widget->objectName() + QStringLiteral(":keepClear"), widget->rect(), {},
            std::nullopt, out, std::nullopt, Toasts::lookedThrough);
  // Texts the view draws itself: a line each, named "<view>:painted".
  for (const PaintedText& one : painted) {
    if (one.area.isEmpty()) continue;
    const std::optional<QString> shown = one.text.trimmed().isEmpty()
                                             ? std::nullopt
                                             : std::optional(one.color.name(QColor::HexArgb));
    addLine(widget, widget->objectName() + QStringLiteral(":painted"), one.area, one.text, shown,
            out,
            shown ? std::optional(laidOut(one.font, one.area, one.flags, one.text)) : std::nullopt);
  }
  // A menu's entries are drawn by the menu: a line each, named "<menu>:entry".
  if (auto* menu = qobject_cast<const QMenu*>(widget)) {
    for (QAction* action : menu->actions()) {
      if (!action->isVisible() || action->isSeparator()) continue;
      QString entry = action->text();
      entry.remove(QLatin1Char('&'));
      const std::optional<QString> color =
          action->isEnabled() ? textColorOf(widget, entry) : std::nullopt;
      const QRect row = menu->actionGeometry(action);
      addLine(widget, widget->objectName() + QStringLiteral(":entry"), row, entry, color, out,
              menuEntryExtent(menu, row, entry));
    }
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
  // A text just changed has asked for a new layout that a timer may come before; the dump shows
  // the views where the next paint puts them. A layout done may ask its parent's in turn.
  for (int depth = 0; depth < 8; ++depth)
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  Dump out{{}, Windows::now()};
  for (const QWidget* top : QApplication::topLevelWidgets()) collect(top, out);
  return out.text;
}

void UiDump::installFromEnvironment(Context& context, QObject* parent) {
  const QString path = qEnvironmentVariable("ORVANTA_UI_DUMP_FILE");
  if (!path.isEmpty()) new UiDump(context, path, parent);
}

void UiDump::write() {
  QString now = snapshot();
  if (auto* controller = context_.find<ConnectionController>()) {
    const std::string_view status = name(controller->vpnStatus());
    now += QStringLiteral("vpnStatus\t-\t%1\n")
               .arg(QString::fromUtf8(status.data(), static_cast<qsizetype>(status.size())));
  }
  if (now == last_) return;
  // Whole or not at all for its reader, by a rename over the last dump; never synced to disk
  // (QSaveFile syncs on commit): it is read at once and worthless after a crash, and a sync
  // held the UI thread for a third of a second on a busy disk, in the middle of what the
  // dump's reader measures.
  const QString next = path_ + QStringLiteral(".next");
  QFile file(next);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  const QByteArray bytes = now.toUtf8();
  const bool written = file.write(bytes) == bytes.size() && file.flush();
  file.close();
  std::error_code error;
  if (written) std::filesystem::rename(next.toStdWString(), path_.toStdWString(), error);
  if (!written || error) {
    QFile::remove(next);
    return;
  }
  last_ = now;
}

}  // namespace app

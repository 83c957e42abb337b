/*
 * Draws the device rows and the scrolling list that both device screens use. ListDevicesWidget
 * reads overflowDevices() from the AccountController, rebuilds its rows when the devices differ
 * from those shown, and puts a message in their place when there are none. Each row is a
 * DeviceWidget, which takes its picture from getOSImage and its second line from deviceSubtitle. A
 * confirmed exit is handed to the AccountController, and the list follows later through the
 * dashboardChanged signal.
 */
#include "app/view/screens/devices/device_widget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "app/core/constant/hex_color.h"
#include "app/core/context.h"
#include "app/core/time/scheduler.h"
#include "app/core/utils/date_text.h"
#include "app/core/utils/date_time.h"
#include "app/core/utils/detached_task.h"
#include "app/logic/controllers/account_controller.h"
#include "app/logic/controllers/device_limit.h"
#include "app/logic/ui/ui_services.h"
#include "app/view/diagnostics/painted_texts.h"
#include "app/view/l10n/translations.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_card.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/asset_picture.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/start_alignment.h"

namespace app {

// Searches both texts, in lower case, for each OS word in table order and returns the picture of
// the first word found in either. An absent text counts as empty and matches nothing.
std::string getOSImage(const std::optional<std::string>& name,
                       const std::optional<std::string>& os) {
  const auto lower = [](std::string text) {
    // std::tolower is undefined for negative values, so each byte passes through unsigned char; a
    // UTF-8 device name can hold bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  const std::string n = lower(name.value_or(""));
  const std::string o = lower(os.value_or(""));
  // The order decides when the two texts disagree: name "Linux box" with OS "Windows 11" gives
  // linux.png, because "linux" is tried before "windows".
  const std::pair<const char*, const char*> images[] = {
      {"macos", "assets/images/macos.png"},
      {"linux", "assets/images/linux.png"},
      {"windows", "assets/images/windows.png"},
      {"ios", "assets/images/ios.png"},
  };
  for (const auto& [word, image] : images) {
    if (n.find(word) != std::string::npos || o.find(word) != std::string::npos) return image;
  }
  // Android has no word in the table: it is the answer for whatever matched nothing, including a
  // device with neither name nor OS.
  return "assets/images/android.png";
}

namespace {

// The OS picture in its box, scaled to fit; the OS's initial letter when the picture is missing.
class OsPicture : public QWidget {
 public:
  // The pixmap is loaded once here; paintEvent chooses between picture and fallback by whether it
  // is null.
  OsPicture(Context& context, QString asset, QSize box) : asset_(std::move(asset)) {
    setObjectName("osPicture");
    setFixedSize(box);
    pixmap_ = assetPixmap(context, asset_);
  }
  const QString& asset() const { return asset_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!pixmap_.isNull()) {
      // Keeps the picture's proportions and centres it: a 100x100 picture in a 40x90 box becomes
      // 40x40 and is drawn at (0, 25).
      const QSize size = pixmap_.size().scaled(this->size(), Qt::KeepAspectRatio);
      p.drawPixmap(
          QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size),
          pixmap_);
      // The picture holds no text of its own, so an empty list is reported for this paint.
      notePaintedTexts(*this, {});
      return;
    }
    // The fallback badge is a rounded square of nine tenths of the shorter side: a 40x90 box gives
    // a side of 36 at (2, 27), corner radius 9 and 12-pixel letters.
    const double d = std::min(width(), height()) * 0.9;
    const QRectF circle((width() - d) / 2, (height() - d) / 2, d, d);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
    p.drawRoundedRect(circle, d / 4, d / 4);
    // Takes the file name without folder or extension, so "assets/images/macos.png" gives "macos",
    // of which the first three letters, "mac", are drawn.
    const QString name = asset_.section('/', -1).section('.', 0, 0);
    QFont font = p.font();
    font.setPixelSize(static_cast<int>(d / 3));
    font.setBold(true);
    p.setFont(font);
    p.drawText(circle, Qt::AlignCenter, name.left(3));
    notePaintedTexts(
        *this, {{circle.toAlignedRect(), name.left(3), p.pen().color(), font, Qt::AlignCenter}});
  }

 private:
  QString asset_;
  QPixmap pixmap_;
};

}  // namespace

// The current-device label wins over the date, even when the record has a sign-in time. A missing
// isActive counts as not current.
QString deviceSubtitle(Context& context, const Device& device) {
  const auto& tr = context.get<Translations>();
  if (device.isActive.value_or(false)) return tr.qtr("devicesCurrentLabel");
  std::optional<DateTime> date;
  if (device.loggedInAt) {
    date = DateTime::parseIso(*device.loggedInAt);
  } else {
    // The present moment comes from the context's Scheduler, so the row follows the same clock as
    // other code that uses it.
    date = DateTime::fromQDateTime(context.get<Scheduler>().now());
  }
  // Reached without a date only when loggedInAt is present but gave none; the subtitle is then
  // empty rather than today's date.
  if (!date) return {};
  return QString::fromStdString(dateTo_yyyy_m_d(*date, tr.language()));
}

// Builds picture, texts and exit button in one row and wraps that row in a card. The device
// argument is moved into device_, so the body must read device_ and not the parameter.
DeviceWidget::DeviceWidget(Context& context, Device device, bool isRestrictMode, QWidget* parent)
    : QWidget(parent),
      context_(context),
      device_(std::move(device)),
      isRestrictMode_(isRestrictMode) {
  setObjectName("DeviceWidget");
  auto& u = kit::units(context_);
  const auto theme = kit::textTheme(context_);
  const auto& tr = context_.get<Translations>();

  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(static_cast<int>(u.w(14)));
  row->addWidget(new OsPicture(
      context_, QString::fromStdString(getOSImage(device_.deviceName, device_.deviceOs)),
      QSize(static_cast<int>(u.w(40)), static_cast<int>(u.h(90)))));

  auto* texts = new QVBoxLayout;
  texts->setSpacing(static_cast<int>(u.h(5)));
  texts->addStretch(1);
  auto* title =
      new AppText(context_, {.text = QString::fromStdString(device_.deviceName.value_or("")),
                             .style = theme.bold15,
                             .color = 0xFFFFFFFF});
  title->setObjectName("deviceName");
  alignToStart(*title);  // a device's Latin name stands where a Persian one would
  texts->addWidget(title);
  auto* subtitle = new AppText(context_, {.text = deviceSubtitle(context_, device_),
                                          .style = theme.regular14,
                                          .color = kit::colors(context_).secondaryColor});
  subtitle->setObjectName("deviceSubtitle");
  alignToStart(*subtitle);
  texts->addWidget(subtitle);
  texts->addStretch(1);
  row->addLayout(texts, 1);

  // A record without isActive also gets the exit button, matching deviceSubtitle, which shows a
  // date for it.
  if (!device_.isActive.value_or(false)) {
    auto* exit = new QPushButton(tr.qtr("signOut"));
    exit->setObjectName("deviceExit");
    exit->setCursor(Qt::PointingHandCursor);
    exit->setFont(kit::font(kit::fonts(context_).appFont(), u.sp(14), 700));
    exit->setStyleSheet(QString("QPushButton { color: %1; background: transparent; border: none;"
                                " border-radius: %2px; padding: %3px %4px; }"
                                " QPushButton:pressed { background: rgba(255,255,255,30); }")
                            .arg(kit::color(readableExitColor()).name())
                            .arg(static_cast<int>(u.r(10)))
                            .arg(static_cast<int>(u.h(5)))
                            .arg(static_cast<int>(u.w(10))));
    connect(exit, &QPushButton::clicked, this, [this] { confirmExit(); });
    row->addWidget(exit, 0, Qt::AlignVCenter);
  }

  const int inset = isRestrictMode_ ? 0 : static_cast<int>(u.r(15));
  AppCardArgs card{.child = content, .padding = QMargins(inset, inset, inset, inset)};
  // Alpha zero makes the card's fill invisible, so the limit screen's own box shows through behind
  // the rows.
  if (isRestrictMode_) card.color = 0x00000000;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(new AppCard(context_, card));
}

// Starts from the theme's exit red and passes it through kit::readableOn once for the fixed dark
// colour and once for each gradient colour. Each step works on the previous step's result, so the
// order of the colours matters.
Argb DeviceWidget::readableExitColor() const {
  // The screen's darkest colour lies behind the row: the red is lightened until it reads there.
  const auto schema = kit::colors(context_);
  Argb color = kit::readableOn(schema.exitButtonColor, 0xFF2E166F);
  for (const Argb behind : schema.backgroundGradient) color = kit::readableOn(color, behind);
  return color;
}

// Asks before ending the session, and does nothing when the context has no Dialogs service.
void DeviceWidget::confirmExit() {
  auto* dialogs = context_.find<Dialogs>();
  if (!dialogs) return;
  const auto& tr = context_.get<Translations>();
  // The dialog's callback takes the context pointer and copies of the values, not this row:
  // ListDevicesWidget::refresh may delete the row while the dialog is still open.
  Context* context = &context_;
  const std::string id = device_.id.value_or("");
  // On the devices screen the removal must also reach the dashboard's list; on the limit screen it
  // must not.
  const bool mirror = !isRestrictMode_;
  dialogs->showConfirmationDialog(
      tr.tr("exitDevice"), tr.tr("signOut"),
      [context, id, mirror](DialogHandle& dialog) {
        startDetached(context->get<AccountController>().endDeviceSession(id, mirror));
        dialog.close();
      },
      kit::fonts(context_).s17());
}

ListDevicesWidget::ListDevicesWidget(Context& context, bool isRestrictMode, QWidget* parent)
    : QWidget(parent), context_(context), isRestrictMode_(isRestrictMode) {
  setObjectName("ListDevicesWidget");
  auto& u = kit::units(context_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setObjectName("deviceList");
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet("background: transparent;");
  rows_ = new QWidget;
  auto* rowsLayout = new QVBoxLayout(rows_);
  rowsLayout->setContentsMargins(0, 0, 0, 0);
  rowsLayout->setSpacing(0);
  // This stretch keeps a short list at the top and stays the last item of the layout; refresh
  // counts on it being there.
  rowsLayout->addStretch(1);
  scroll->setWidget(rows_);
  layout->addWidget(scroll, 1);
  scroll_ = scroll;
  const int inset = static_cast<int>(u.r(25));
  auto* empty =
      new AppText(context_, {.text = context_.get<Translations>().qtr("noDeviceIsConnected"),
                             .style = kit::textTheme(context_).regular14,
                             .color = 0xFFFFFFFF,
                             .textAlign = Qt::AlignCenter});
  empty->setObjectName("noDeviceIsConnected");
  empty->setWordWrap(true);
  empty->setContentsMargins(inset, inset, inset, inset);
  empty_ = empty;
  layout->addWidget(empty_);
  // Connected with this as the receiver, so Qt drops the connection when the list is destroyed.
  connect(&context_.get<AccountController>(), &AccountController::dashboardChanged, this,
          [this] { refresh(); });
  refresh();
}

// Visibility is set on each call, before the early return, while the rows are rebuilt only for a
// changed list.
void ListDevicesWidget::refresh() {
  const auto& overflow = context_.get<AccountController>().overflowDevices();
  // A copy, so the rows are built from a list that stays put whatever happens to the controller's
  // own. No answer at all is treated like an empty one.
  const std::vector<Device> devices = overflow ? overflow->devices : std::vector<Device>{};
  const bool emptyList = devices.empty();
  scroll_->setVisible(!emptyList);
  empty_->setVisible(emptyList);
  // An announcement that leaves the devices unchanged keeps the existing rows. built_ lets the
  // first call through even when the list is empty and so equal to the initial shown_.
  if (built_ && devices == shown_) return;
  built_ = true;
  shown_ = devices;
  auto* layout = static_cast<QVBoxLayout*>(rows_->layout());
  // Takes items from the front until only the trailing stretch is left. takeAt hands over the item
  // but does not delete its widget, so both are deleted here.
  while (layout->count() > 1) {
    QLayoutItem* item = layout->takeAt(0);
    delete item->widget();
    delete item;
  }
  const int gap = static_cast<int>(kit::units(context_).h(3));
  int index = 0;
  for (const Device& device : devices) {
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    // The layout's spacing is zero and each holder has the gap above and below, so neighbouring
    // rows stand two gaps apart.
    holderLayout->setContentsMargins(0, gap, 0, gap);
    holderLayout->addWidget(new DeviceWidget(context_, device, isRestrictMode_));
    // Inserting by index keeps the stretch last: three devices take places 0 to 2 and the stretch
    // moves to 3.
    layout->insertWidget(index++, holder);
  }
}

}  // namespace app

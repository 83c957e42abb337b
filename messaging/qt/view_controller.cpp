/*
 * Builds the view and loads the application's library, then lets the program start it and hear of
 * a painted frame. A load failure is kept as error text with a null entry instead of being thrown,
 * so RunApplication returns 1 in that case.
 */
#include "messaging/qt/view_controller.h"

#include <QDir>
#include <QEvent>
#include <QTimer>

namespace messaging {

class ViewController::FrameWatcher : public QObject {
 public:
  std::function<void()> callback;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && callback) {
      // After this paint has been done.
      QTimer::singleShot(0, this, [this] {
        // Several paints before the timer fires queue several of these calls; the first takes the
        // callback and the rest find it empty.
        if (!callback) return;
        auto once = std::move(callback);
        // Emptied before the call, so the callback may install a new one that is not wiped
        // afterwards.
        callback = nullptr;
        once();
      });
    }
    return QObject::eventFilter(watched, event);
  }
};

ViewController::ViewController(int width, int height, EngineProject project)
    : project_(std::move(project)),
      bridge_(ui_thread_.Poster()),
      plugins_(bridge_.host()),
      watcher_(std::make_unique<FrameWatcher>()) {
  view_ = new QWidget();
  view_->setObjectName(QStringLiteral("engineView"));
  view_->resize(width, height);
  view_->installEventFilter(watcher_.get());

  const QString path = QDir(QString::fromStdString(project_.data_folder))
                           .filePath(QString::fromStdString(project_.app_library));
  library_.setFileName(path);
  if (!library_.load()) {
    error_ = "cannot load " + path.toStdString() + ": " + library_.errorString().toStdString();
    return;
  }
  entry_ = reinterpret_cast<AppEntryFunction>(library_.resolve(kAppEntrySymbol));
  if (!entry_) error_ = path.toStdString() + " has no " + kAppEntrySymbol;
}

ViewController::~ViewController() {
  // The pointer is null if a parent widget has already deleted the view; both lines then do
  // nothing.
  if (view_) view_->removeEventFilter(watcher_.get());
  delete view_.data();
  // The library stays loaded: objects it made may still be referenced by Qt until exit.
}

int ViewController::RunApplication() { return entry_ ? entry_(this) : 1; }

void ViewController::SetNextFrameCallback(std::function<void()> callback) {
  watcher_->callback = std::move(callback);
}

void ViewController::ForceRedraw() {
  if (view_) view_->update();
}

std::string ViewController::assetsFolder() const { return project_.data_folder; }

}  // namespace messaging

/*
 * Ties the task queue to Qt's event loop through an object living on the constructing thread.
 */
#include "messaging/qt/qt_ui_thread.h"

#include <QMetaObject>

namespace messaging {

QtUiThread::QtUiThread() {
  std::weak_ptr<UiTaskQueue> weak = queue_;
  QObject* receiver = receiver_.get();
  queue_->SetWaker([weak, receiver] {
    QMetaObject::invokeMethod(
        receiver,
        [weak] {
          if (auto queue = weak.lock()) queue->RunQueued();
        },
        Qt::QueuedConnection);
  });
}

// Waits for running waker calls, which use the raw `receiver`, before the members are destroyed.
QtUiThread::~QtUiThread() { queue_->Shutdown(); }

}  // namespace messaging

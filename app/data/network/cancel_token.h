#pragma once

#include <QObject>
#include <QString>

namespace app {

// A cancellation token shared by several requests: cancelling it aborts every request that
// carries it and is still in flight. A token is cancelled once and then replaced by a new one.
class CancelToken : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  void cancel(const QString& reason) {
    if (cancelled_) return;
    cancelled_ = true;
    reason_ = reason;
    emit cancelled();
  }
  bool isCancelled() const { return cancelled_; }
  QString reason() const { return reason_; }

 signals:
  void cancelled();

 private:
  bool cancelled_ = false;
  QString reason_;
};

}  // namespace app

#include "app/view/shell/tray_desktop.h"

#include <qcoro/qcorosignal.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace app {

QCoro::Task<bool> QtTrayDesktop::confirm(QString text, QString positive, QString negative) {
  QPointer<QMessageBox> box =
      new QMessageBox(QMessageBox::Information, QString(), text, QMessageBox::NoButton, window_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* yes = box->addButton(positive, QMessageBox::AcceptRole);
  box->addButton(negative, QMessageBox::RejectRole);
  box->open();
  // Coroutine rule: see the README, "Developers".
  auto finished = qCoro(box.data(), &QMessageBox::finished);
  co_await finished;
  // The box is deleted later, after this answer has been read.
  co_return box && box->clickedButton() == yes;
}

void QtTrayDesktop::hideWindow() {
  if (window_) window_->hide();
}

void QtTrayDesktop::exitProcess(int code) { QCoreApplication::exit(code); }

}  // namespace app

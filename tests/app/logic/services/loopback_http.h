#pragma once

#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <deque>
#include <memory>

namespace app::test {

// A plain HTTP server on loopback whose answers a test scripts: a status and body, sent at once
// or after a delay, or a connection closed without an answer. Counts the requests it read.
class LoopbackHttp {
 public:
  struct Answer {
    int status = 200;
    QByteArray body;
    std::chrono::milliseconds delay{0};
    bool close = false;  // close the connection instead of answering
    bool hang = false;   // keep the connection open and never answer

    static Answer text(QByteArray body, int status = 200) { return {status, std::move(body)}; }
    static Answer code(int status) { return {status, {}}; }
    static Answer slow(QByteArray body, std::chrono::milliseconds delay) {
      return {200, std::move(body), delay};
    }
    static Answer closed() { return {0, {}, {}, true}; }
    static Answer never() { return {0, {}, {}, false, true}; }
  };

  // Every request gets `answer`; queued answers (answerInTurn) come first, and the last of them
  // keeps answering.
  explicit LoopbackHttp(Answer answer = Answer::code(204)) : answer_(std::move(answer)) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) accept(socket);
    });
  }

  void setAnswer(Answer answer) { answer_ = std::move(answer); }
  void answerInTurn(std::deque<Answer> answers) { queued_ = std::move(answers); }

  QUrl url(const QString& path = QStringLiteral("/")) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
  }
  // Qt's HTTP client sends a request once more when the connection closes without an answer.
  int requests() const { return requests_; }
  // Connections the client closed while the server held their answer back (never(), or a slow
  // answer not yet due).
  int abandoned() const { return abandoned_; }

 private:
  void accept(QTcpSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    auto waiting = std::make_shared<bool>(false);  // a request read and not yet answered
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, waiting] {
      if (*waiting) ++abandoned_;
      socket->deleteLater();
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, waiting] {
      buffer->append(socket->readAll());
      if (!buffer->contains("\r\n\r\n")) return;
      buffer->clear();
      ++requests_;
      Answer answer = answer_;
      if (!queued_.empty()) {
        answer = queued_.front();
        if (queued_.size() > 1) {
          queued_.pop_front();
        } else {
          answer_ = answer;
          queued_.clear();
        }
      }
      *waiting = answer.hang;
      respond(socket, answer);
    });
  }

  void respond(QTcpSocket* socket, const Answer& answer) {
    if (answer.hang) return;
    if (answer.close) {
      socket->abort();
      return;
    }
    QPointer<QTcpSocket> guarded(socket);
    auto send = [guarded, answer] {
      if (!guarded || guarded->state() != QAbstractSocket::ConnectedState) return;
      QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
      head +=
          "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
          "\r\n\r\n";
      guarded->write(head + answer.body);
    };
    if (answer.delay.count() > 0) {
      QTimer::singleShot(answer.delay, &server_, send);
    } else {
      send();
    }
  }

  QTcpServer server_;
  Answer answer_;
  std::deque<Answer> queued_;
  int requests_ = 0;
  int abandoned_ = 0;
};

}  // namespace app::test

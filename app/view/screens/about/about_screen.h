#pragma once

#include <QLabel>
#include <QUrl>
#include <QWidget>
#include <functional>

namespace app {

class Context;

// An underlined link text that opens its address when tapped.
class AboutLink : public QLabel {
  Q_OBJECT

 public:
  AboutLink(const QString& text, QUrl url, std::function<void(const QUrl&)> open,
            QWidget* parent = nullptr);
  const QUrl& url() const { return url_; }

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QUrl url_;
  std::function<void(const QUrl&)> open_;
};

// The program's logo, name and version, the about text and the support, website and privacy
// links.
class AboutScreen : public QWidget {
  Q_OBJECT

 public:
  explicit AboutScreen(Context& context, QWidget* parent = nullptr);
};

}  // namespace app

#pragma once

#include <QLabel>

namespace app {

// One line of text cut with an ellipsis at its end when it does not fit the label's width; the
// label keeps the whole text and shows the cut one.
class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

  void setFullText(const QString& text);
  const QString& fullText() const { return full_; }
  // The text as shown in the current width.
  QString shownText() const { return text(); }
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void elide();

  QString full_;
};

}  // namespace app

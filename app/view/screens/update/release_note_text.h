#pragma once

#include <QWidget>

namespace app {

// A note's text, wrapped to at most `maxLines` lines; a longer text ends its last line with an
// ellipsis.
class ReleaseNoteText : public QWidget {
  Q_OBJECT

 public:
  ReleaseNoteText(const QString& text, int maxLines, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  // The lines as laid out for `width`, the last one cut with an ellipsis when needed.
  QStringList linesFor(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  int maxLines_;
};

}  // namespace app

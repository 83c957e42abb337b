/*
 * Sets a label's alignment from its layout direction, at once and again through an event filter
 * whenever the label is shown or its direction changes.
 */
#include "app/view/widgets/start_alignment.h"

#include <QEvent>
#include <QLabel>

namespace app {

namespace {

void apply(QLabel& label) {
  const Qt::Alignment vertical = label.alignment() & Qt::AlignVertical_Mask;
  const Qt::Alignment horizontal =
      label.alignment() & Qt::AlignJustify
          ? Qt::AlignJustify
          : (label.layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  // Without AlignAbsolute Qt would mirror left and right itself in a right-to-left label and undo
  // the choice.
  label.setAlignment(horizontal | Qt::AlignAbsolute | vertical);
}

class StartAlignment : public QObject {
 public:
  // The label is the parent, so the filter is deleted with it.
  explicit StartAlignment(QLabel& label) : QObject(&label) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::Show)
      apply(*static_cast<QLabel*>(watched));
    return false;
  }
};

}  // namespace

void alignToStart(QLabel& label) {
  label.installEventFilter(new StartAlignment(label));
  apply(label);
}

}  // namespace app

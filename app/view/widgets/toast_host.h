#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <optional>
#include <vector>

#include "app/core/constant/hex_color.h"

namespace app {

class Context;

inline constexpr Argb kErrorToastColor = 0xFF950D17;
// A darker green than the design's 0xFF009118, on which the white text read only 4.15:1.
inline constexpr Argb kSuccessToastColor = 0xFF00801A;
inline constexpr std::chrono::milliseconds kErrorToastDuration{5000};
inline constexpr std::chrono::milliseconds kSuccessToastDuration{4000};

// One toast: the message in white, right to left, padding 12, corners rounded 15.
class Toast : public QWidget {
 public:
  Toast(Context& context, const QString& text, Argb background, QWidget* parent);
  Argb background() const { return background_; }
  QString text() const;
  // The width that holds its text on one line, margins included.
  int widthOnOneLine() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Argb background_;
};

// Marks a view of a screen that toasts must leave clear (a card, a panel of texts).
void keepClearOfToasts(QWidget& view);
bool keepsClearOfToasts(const QWidget& view);

// The toast layer of the root: toasts at the bottom centre, newest lowest, each closing by
// itself on the application's scheduler. The stack stands above the views marked to be kept
// clear: at the bottom when it covers none of them there, else just above the lowest such view
// it can stand above without covering another. Takes no input.
class ToastHost : public QWidget {
 public:
  ToastHost(Context& context, QWidget* parent);

  Toast* show(const QString& text, Argb background, std::chrono::milliseconds duration);
  std::vector<Toast*> toasts() const;
  // Closes the toasts showing; with a colour, only those of it.
  void dismiss(std::optional<Argb> background = std::nullopt);
  void relayout();

 private:
  void remove(Toast* toast);
  // Where the stack of `height` and `width`, centred, ends: the bottom edge of its lowest toast.
  int stackBottom(int stackHeight, int stackWidth) const;

  Context& context_;
  std::vector<QPointer<Toast>> toasts_;
};

}  // namespace app

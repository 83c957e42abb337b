#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <vector>

#include "app/core/constant/hex_color.h"

namespace app {

class Context;

inline constexpr Argb kErrorToastColor = 0xFF950D17;
inline constexpr Argb kSuccessToastColor = 0xFF009118;
inline constexpr std::chrono::milliseconds kErrorToastDuration{5000};
inline constexpr std::chrono::milliseconds kSuccessToastDuration{4000};

// One toast: the message in white, right to left, padding 12, corners rounded 15.
class Toast : public QWidget {
 public:
  Toast(Context& context, const QString& text, Argb background, QWidget* parent);
  Argb background() const { return background_; }
  QString text() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Argb background_;
};

// The toast layer of the root: toasts at the bottom centre, newest lowest, each closing by
// itself on the application's scheduler. Takes no input.
class ToastHost : public QWidget {
 public:
  ToastHost(Context& context, QWidget* parent);

  Toast* show(const QString& text, Argb background, std::chrono::milliseconds duration);
  std::vector<Toast*> toasts() const;
  void relayout();

 private:
  void remove(Toast* toast);

  Context& context_;
  std::vector<QPointer<Toast>> toasts_;
};

}  // namespace app

#pragma once

#include <QAbstractButton>
#include <functional>

#include "app/core/constant/hex_color.h"

namespace app {

class Context;

// The two buttons of the dialogs: raised (elevation 0.5), the text in capitals, weight 700,
// 12 sp, with a padding of 7 (none when the first view was wider than tall).
class DialogButton : public QAbstractButton {
 public:
  DialogButton(Context& context, const QString& text, Argb background, Argb textColor,
               std::function<void()> onPressed, QWidget* parent = nullptr);
  Argb background() const { return background_; }
  Argb textColor() const { return textColor_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Argb background_;
  Argb textColor_;
  int padding_;
};

inline constexpr Argb kPositiveButtonColor = 0xFFFDBFC8;
inline constexpr Argb kPositiveTextColor = 0xFFAA0404;
inline constexpr Argb kNegativeButtonColor = 0xFFDFDFDF;
inline constexpr Argb kNegativeTextColor = 0xFF363636;

// Calls its callback; the dialog stays open.
DialogButton* makeDialogPositiveButton(Context& context, const QString& text,
                                       std::function<void()> onPressed, QWidget* parent = nullptr);
// Closes the dialog it is given for.
DialogButton* makeDialogNegativeButton(Context& context, const QString& text,
                                       std::function<void()> close, QWidget* parent = nullptr);

}  // namespace app

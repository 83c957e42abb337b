#pragma once

#include <QLabel>
#include <optional>
#include <string>

#include "app/core/constant/hex_color.h"
#include "app/view/theme/custom_text_theme.h"

namespace app {

class Context;

struct AppTextArgs {
  QString text{};
  std::optional<AppTextStyle> style{};
  std::optional<std::string> fontFamily{};  // none: AppFonts.appFont
  std::optional<double> fontSize{};         // pixels (already scaled)
  std::optional<int> fontWeight{};          // 100..900
  std::optional<Argb> color{};              // none: the inherited text colour
  Qt::Alignment textAlign = Qt::AlignLeading | Qt::AlignVCenter;
};

// A text: with a style, that style in the given (or the application's) font family; else a
// style made of size, weight and family. The colour applies in both cases.
class AppText : public QLabel {
 public:
  AppText(Context& context, AppTextArgs args, QWidget* parent = nullptr);

  const AppTextArgs& args() const { return args_; }
  // Sets the text and keeps the style.
  void setAppText(const QString& text);
  // The font as built from the arguments.
  static QFont fontFor(Context& context, const AppTextArgs& args);

 private:
  AppTextArgs args_;
};

}  // namespace app

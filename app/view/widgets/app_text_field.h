#pragma once

#include <QLineEdit>
#include <QString>
#include <functional>
#include <optional>

#include "app/core/constant/hex_color.h"

namespace app {

class Context;

// What the Return key means in the field: `next` also moves the focus to the next field.
enum class TextInputAction { next, done };

// The caller's look of the field. No character counter is ever shown.
struct AppTextFieldDecoration {
  QString hintText;
  std::optional<Argb> fillColor;
  std::optional<Argb> hintColor;
  double borderRadius = 10;  // scaled
};

// The single-line field of the sign-in and password screens: spaces are dropped as they are
// typed or pasted (other white space stays), at most 30 characters, "*" for each character of a
// password, and the direction follows the text.
class AppTextField : public QLineEdit {
  Q_OBJECT
 public:
  static constexpr int kMaxCharacters = 30;

  explicit AppTextField(Context& context, QWidget* parent = nullptr);

  void setOnChanged(std::function<void(const QString&)> onChanged) {
    onChanged_ = std::move(onChanged);
  }
  void setOnSubmitted(std::function<void(const QString&)> onSubmitted) {
    onSubmitted_ = std::move(onSubmitted);
  }
  void setTextInputAction(TextInputAction action) { action_ = action; }
  TextInputAction textInputAction() const { return action_; }
  void setDecoration(const AppTextFieldDecoration& decoration);
  void setPassword(bool isPassword);
  bool isPassword() const { return echoMode() == QLineEdit::Password; }

 signals:
  // After each change of the text by the user, with the new text.
  void changed(const QString& text);

 private:
  void onEdited(const QString& edited);
  void followDirection();

  Context& context_;
  std::function<void(const QString&)> onChanged_;
  std::function<void(const QString&)> onSubmitted_;
  TextInputAction action_ = TextInputAction::done;
  AppTextFieldDecoration decoration_;
  QString accepted_;
};

// Drops every U+0020; tabs, new lines and other white space stay.
QString stripSpaces(const QString& text);
// The number of user-perceived characters (grapheme clusters) of the text.
int characterCount(const QString& text);
// The text cut after `max` characters, never inside a character (a surrogate pair, say).
QString truncateCharacters(const QString& text, int max);
// The text a field holding `before` shows after an edit produced `edited`: spaces dropped,
// then at most `max` characters (an edit of a field that is already full is refused).
QString acceptEdit(const QString& before, const QString& edited, int max);
// Right to left when the first strong letter is Hebrew/Arabic-block, left to right otherwise.
Qt::LayoutDirection directionFor(const QString& text);

}  // namespace app

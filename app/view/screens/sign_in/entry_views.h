#pragma once

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <functional>

namespace app {

class Context;
class AppText;
class AppTextField;
class AppCardRipple;

// The pieces the sign-in, QR and password screens share.
namespace entry {

// Gives `first` the keys unless a text field of `screen` holds them already (the window shown
// again): a form opens ready for typing.
void focusFirstField(QWidget& screen, QWidget& first);

// A column on `owner` with no margins and no spacing.
QVBoxLayout* plainColumn(QWidget* owner);

// The heading of the sign-in and QR pages, added to `column`: the title in semi-bold 25, 30 h,
// the description in 16 sp, both in the entry family, then `gapBelow` h. Gives the title.
AppText* addHeading(Context& ctx, QVBoxLayout& column, const char* titleKey,
                    const char* descriptionKey, double gapBelow);

// Frames the sign-in and QR pages on `screen`: `form` centred in the height, `card` below it
// 20 h above the bottom, 25 w from the sides. Gives the body that holds them.
QWidget* framePage(Context& ctx, QWidget& screen, QWidget* form, QWidget* card);

// A field with the hint, an inner inset of 20 w by 20 h, and "*" for each character when it
// is a password.
AppTextField* textField(Context& ctx, const QString& hintKey, bool password);

// The card at the bottom of the sign-in and QR pages: 120 w by 50 h, a picture, 10 w of space
// and a text, with a ripple; a tap calls `onTap`.
AppCardRipple* pictureCard(Context& ctx, const QString& svgAsset, const QString& textKey,
                           std::function<void()> onTap);

// An asset SVG drawn at `side` pixels; empty when the asset cannot be read.
QPixmap svgPixmap(Context& ctx, const QString& svgAsset, int side);

}  // namespace entry
}  // namespace app

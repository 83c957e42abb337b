#pragma once

#include <QLabel>
#include <QString>
#include <functional>

namespace app {

class Context;
class AppTextField;
class AppCardRipple;

// The pieces the sign-in, QR and password screens share.
namespace entry {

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

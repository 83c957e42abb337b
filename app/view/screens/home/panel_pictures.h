#pragma once

#include <QFont>
#include <QString>
#include <optional>
#include <string>

class QWidget;

namespace app {

class Context;

// The views of the control panel that come from the UI kit, behind one seam: a text whose
// ":name" words are picture chips, and a server's round picture from its address.
QWidget* makePanelEmojiText(Context& context, const QString& text, const QFont& font,
                            bool upperCaseImages, QWidget* parent);
QWidget* makePanelPicture(Context& context, const std::optional<std::string>& url, QWidget* parent);

}  // namespace app

#pragma once

#include <QWidget>

namespace app {

class Context;
class BlurredSheet;

// The language sheet's content: the title and one row per language, ticked for the stored one.
// A row closes the sheet, then starts the language change.
class ChangeLanguageBottomSheet : public QWidget {
  Q_OBJECT

 public:
  ChangeLanguageBottomSheet(Context& context, BlurredSheet& sheet);
};

// Opens the language sheet over the window of `anchor`.
BlurredSheet* showChangeLanguageBottomSheet(Context& context, QWidget& anchor);

}  // namespace app

#pragma once

#include <QWidget>

namespace app {

class Context;
class BlurredSheet;

// The adapter sheet's content: the title, the description and the two modes, ticked for the
// stored one. A row closes the sheet, then asks the settings controller to change the mode.
class ChangeInterfaceAdapterBottomSheetBody : public QWidget {
  Q_OBJECT

 public:
  ChangeInterfaceAdapterBottomSheetBody(Context& context, BlurredSheet& sheet);
};

// Opens the adapter sheet over the window of `anchor`.
BlurredSheet* showInterfaceAdapterBottomSheet(Context& context, QWidget& anchor);

}  // namespace app

/*
 * Builds the content of a sheet that offers the tunnel and proxy modes, and opens that sheet over
 * a given widget. The opening function creates the sheet first and then the body, which takes the
 * sheet's panel as its parent and reads the stored mode once to decide which row is ticked.
 * Choosing a row dismisses the sheet and hands that row's mode to the settings controller; the
 * ticks are not moved here.
 */
#include "app/view/screens/settings/change_interface_adapter_bottom_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/settings/settings_controller.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/settings/blurred_sheet.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/start_alignment.h"

namespace app {

ChangeInterfaceAdapterBottomSheetBody::ChangeInterfaceAdapterBottomSheetBody(Context& context,
                                                                             BlurredSheet& sheet)
    : QWidget(sheet.panel()) {
  setObjectName("ChangeInterfaceAdapterBottomSheetBody");
  auto& u = kit::units(context);
  const auto text = kit::textTheme(context);
  const auto& tr = context.get<Translations>();
  const std::string family = kit::fonts(context).appFont();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // With the layout's own spacing at zero, the explicit gaps below are the only ones.
  column->setSpacing(0);
  column->addSpacing(int(u.h(25)));
  auto* title = new QLabel(tr.qtr("adapterInterfaceTitle"), this);
  title->setObjectName("sheetTitle");
  title->setFont(kit::font(family, u.sp(text.bold16.size), text.bold16.weight));
  title->setStyleSheet("color: black;");
  alignToStart(*title);
  column->addWidget(title);
  column->addSpacing(int(u.h(20)));
  auto* description = new QLabel(tr.qtr("adapterInterfaceDes"), this);
  description->setObjectName("sheetDescription");
  description->setWordWrap(true);
  // A short text stays at the top of the minimum height; a QLabel would otherwise centre it
  // vertically.
  description->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  // At least the design's height, and whole however many lines the language needs.
  description->setMinimumHeight(int(u.h(65)));
  description->setFont(kit::font(family, u.sp(text.regular14.size), text.regular14.weight));
  description->setStyleSheet("color: rgba(0, 0, 0, 70%);");
  alignToStart(*description);
  column->addWidget(description);
  column->addSpacing(int(u.h(10)));

  const InterfaceAdapterMode stored = context.get<SharedStore>().getInterfaceAdapter();
  // A QPointer turns null once the sheet is destroyed, so the callbacks can test it before calling
  // dismiss().
  QPointer<BlurredSheet> owner(&sheet);
  const std::pair<const char*, InterfaceAdapterMode> modes[] = {
      {"tunnel", InterfaceAdapterMode::TUNNEL}, {"proxy", InterfaceAdapterMode::PROXY}};
  bool first = true;
  for (const auto& [key, mode] : modes) {
    // The gap goes before each row but the first, so two rows get one gap and none trails the
    // last.
    if (!first) column->addSpacing(int(u.h(10)));
    first = false;
    // The callback takes its own copy of the mode, because the loop's names refer to the local
    // array, which is gone by the time of a tap.
    auto* row = new CheckListTile(
        context, tr.qtr(key),
        [&context, owner, mode = mode] {
          if (owner) owner->dismiss();
          context.get<SettingsController>().updateInterfaceAdapterMode(mode);
        },
        stored == mode, this);
    row->setObjectName(QStringLiteral("adapter_") + key);
    column->addWidget(row);
  }
}

BlurredSheet* showInterfaceAdapterBottomSheet(Context& context, QWidget& anchor) {
  // Room for a four-line description above the two choices.
  auto* sheet = new BlurredSheet(context, anchor, int(kit::units(context).h(290)));
  sheet->setObjectName("adapterSheet");
  sheet->content()->addWidget(new ChangeInterfaceAdapterBottomSheetBody(context, *sheet));
  return sheet;
}

}  // namespace app

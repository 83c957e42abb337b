/*
 * Builds the content of the language sheet and opens it over a given widget. The body turns each
 * entry of languageNames() into a row, ticking the one whose code equals the stored language. A
 * tap dismisses the sheet and starts the controller's language update as a detached task, so
 * nothing here waits for its result.
 */
#include "app/view/screens/settings/change_language_bottom_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/context.h"
#include "app/core/utils/detached_task.h"
#include "app/data/storage/shared_store.h"
#include "app/logic/settings/settings_controller.h"
#include "app/view/l10n/translations.h"
#include "app/view/screens/settings/blurred_sheet.h"
#include "app/view/screens/settings/settings_rules.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/start_alignment.h"

namespace app {

namespace {

// Makes the title label in the kit's bold 16 style, owned by `parent`; the caller still has to put
// it into a layout.
QLabel* sheetTitle(Context& context, const char* key, QWidget* parent) {
  auto& u = kit::units(context);
  const auto text = kit::textTheme(context);
  auto* title = new QLabel(context.get<Translations>().qtr(key), parent);
  title->setObjectName("sheetTitle");
  title->setFont(
      kit::font(kit::fonts(context).appFont(), u.sp(text.bold16.size), text.bold16.weight));
  title->setStyleSheet("color: black;");
  alignToStart(*title);
  return title;
}

}  // namespace

ChangeLanguageBottomSheet::ChangeLanguageBottomSheet(Context& context, BlurredSheet& sheet)
    : QWidget(sheet.panel()) {
  setObjectName("ChangeLanguageBottomSheet");
  auto& u = kit::units(context);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addSpacing(int(u.h(25)));
  column->addWidget(sheetTitle(context, "settingsAppLanguage", this));
  column->addSpacing(int(u.h(25)));
  const std::string current = context.get<SharedStore>().getLanguage();
  // The row callbacks can outlive this constructor's reference, so they hold a guarded pointer
  // that turns null when the sheet is destroyed.
  QPointer<BlurredSheet> owner(&sheet);
  bool first = true;
  for (const auto& name : languageNames()) {
    if (!first) column->addSpacing(int(u.h(10)));
    first = false;
    // An owning copy of the code serves the callback, the comparison with the stored language and
    // the object name, such as "language_fa".
    const std::string code(name.code);
    // The label is a string view, so its length is passed along; it counts UTF-8 bytes, not
    // letters: "中文" is 6. A stored code that matches no entry leaves all rows unticked.
    auto* row = new CheckListTile(
        context, QString::fromUtf8(name.label.data(), qsizetype(name.label.size())),
        [&context, owner, code] {
          // The sheet closes first; the change then runs without being awaited.
          if (owner) owner->dismiss();
          startDetached(context.get<SettingsController>().updateLanguage(code));
        },
        current == code, this);
    row->setObjectName(QString::fromStdString("language_" + code));
    column->addWidget(row);
  }
}

BlurredSheet* showChangeLanguageBottomSheet(Context& context, QWidget& anchor) {
  auto* sheet = new BlurredSheet(context, anchor, int(kit::units(context).h(400)));
  sheet->setObjectName("languageSheet");
  sheet->content()->addWidget(new ChangeLanguageBottomSheet(context, *sheet));
  return sheet;
}

}  // namespace app

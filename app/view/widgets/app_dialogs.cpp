/*
 * Builds white rounded panels with a text and a row of buttons, and pushes them as modal routes on
 * an overlay host. The buttons are made before their route exists, so they share a handle that
 * starts empty and is filled right after the push. KitDialogs offers the same dialogs and the
 * bottom sheets to callers that work with std::string and need no route back.
 */
#include "app/view/widgets/app_dialogs.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <memory>

#include "app/core/context.h"
#include "app/view/l10n/translations.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/theme/screen_util.h"
#include "app/view/widgets/app_bottom_sheets.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/dialog_buttons.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/overlay_host.h"
#include "app/view/widgets/rounded_panel.h"

namespace app {

ModalRoute* showConfirmationDialog(Context& context, OverlayHost& host, const QString& message,
                                   const QString& confirmText,
                                   std::function<void(DialogHandle&)> onConfirm,
                                   std::optional<double> fontSize) {
  auto& units = kit::units(context);
  auto* panel = new RoundedPanel(0xFFFFFFFF, 12, 12, 12, 12);
  panel->setObjectName(QStringLiteral("confirmationDialog"));
  auto* column = new QVBoxLayout(panel);
  // The scaled padding is rounded to whole pixels; the fixed gaps of 25 above and below the
  // message are not scaled.
  const int pad = static_cast<int>(units.r(25) + 0.5);
  column->setContentsMargins(pad, pad, pad, pad);
  column->setSpacing(0);
  column->addSpacing(25);
  AppTextArgs text;
  text.text = message;
  text.color = 0xFF2B2B2B;
  text.fontSize = fontSize.value_or(kit::fonts(context).s15());
  text.textAlign = Qt::AlignCenter;
  auto* label = new AppText(context, std::move(text), panel);
  label->setObjectName(QStringLiteral("confirmationMessage"));
  column->addWidget(label);
  column->addSpacing(25);

  // The handle outlives the press that uses it; it closes nothing once the dialog has gone.
  auto handle = std::make_shared<ModalHandle>(nullptr);
  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  row->setContentsMargins(0, 8, 0, 0);
  // Equal stretches on both sides keep the pair of buttons centred.
  row->addStretch(1);
  // Captures the shared pointer, not the handle's value, so it sees the route assigned after the
  // push. It does not close the dialog itself: onConfirm gets the handle and decides, and an empty
  // onConfirm does nothing.
  const auto confirm = [handle, onConfirm] {
    if (onConfirm) onConfirm(*handle);
  };
  row->addWidget(makeDialogPositiveButton(context, confirmText, confirm));
  row->addWidget(makeDialogNegativeButton(context, context.get<Translations>().qtr("cancel"),
                                          [handle] { handle->close(); }));
  row->addStretch(1);
  column->addLayout(row);

  ModalRouteArgs args;
  args.panel = panel;
  args.placement = ModalRouteArgs::Placement::centre;
  args.inset = 40;
  // Return runs the same lambda as the positive button, so the two cannot drift apart.
  args.onReturn = confirm;
  ModalRoute* route = host.push(std::move(args));
  *handle = ModalHandle(route);
  return route;
}

ModalRoute* showPhone(Context& context, QWidget& from, const QString& text) {
  OverlayHost* host = OverlayHost::of(from);
  // Checked before anything is built, so the null return leaves no panel without an owner.
  if (!host) return nullptr;
  auto* panel = new RoundedPanel(0xFFFFFFFF, 12, 12, 12, 12);
  panel->setObjectName(QStringLiteral("phoneDialog"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(24, 24, 24, 8);
  column->setSpacing(16);
  AppTextArgs args;
  args.text = text;
  args.color = 0xFF363636;
  args.fontSize = kit::units(context).sp(18);
  args.textAlign = Qt::AlignCenter;
  auto* label = new AppText(context, std::move(args), panel);
  label->setObjectName(QStringLiteral("phoneText"));
  // Keeps the characters in order under a right-to-left language too; together with no wrapping
  // and the fixed height the text stays on one line.
  label->setLayoutDirection(Qt::LeftToRight);
  label->setWordWrap(false);
  label->setFixedHeight(25);
  column->addWidget(label);
  auto handle = std::make_shared<ModalHandle>(nullptr);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  row->addWidget(
      makeDialogNegativeButton(context, QStringLiteral("OK"), [handle] { handle->close(); }));
  row->addStretch(1);
  column->addLayout(row);
  // No onReturn is given here, and the placement stays at the default of ModalRouteArgs.
  ModalRouteArgs routeArgs;
  routeArgs.panel = panel;
  routeArgs.inset = 20;
  ModalRoute* route = host->push(std::move(routeArgs));
  *handle = ModalHandle(route);
  return route;
}

void KitDialogs::showConfirmationDialog(const std::string& text, const std::string& buttonText,
                                        std::function<void(DialogHandle&)> onConfirm,
                                        std::optional<double> textSize) {
  // The app:: qualifier is needed: inside the class the bare name finds this member and hides the
  // free function. The std::string texts are read as UTF-8, and the returned route is dropped
  // because the callback gets its own handle.
  app::showConfirmationDialog(context_, host_, QString::fromStdString(text),
                              QString::fromStdString(buttonText), std::move(onConfirm), textSize);
}

void KitDialogs::showRetryBottomSheet(std::function<void()> onRetry) {
  app::showRetryBottomSheet(context_, host_, std::move(onRetry));
}

void KitDialogs::showInAppNotifBottomSheet(const InAppNotification& notice) {
  app::showInAppNotifBottomSheet(context_, host_, notice);
}

}  // namespace app

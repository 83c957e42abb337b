#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QWidget>
#include <string>

#include "app/core/context.h"
#include "app/core/utils/util_services.h"
#include "app/data/storage/shared_store.h"
#include "app/view/l10n/translations.h"
#include "app/view/theme/app_appearance.h"
#include "app/view/theme/app_fonts.h"
#include "tests/support/test_paths.h"

namespace test_support {

// A language as the program takes it: stored, the repository's translation tables loaded (with
// `fallback` for what the language lacks) and its fonts chosen.
inline void useLanguage(app::Context& ctx, const std::string& code,
                        const std::string& fallback = "en") {
  ctx.get<app::SharedStore>().setLanguage(code);
  auto& tables = ctx.get<app::Translations>();
  tables.setAssetsFolder(sourcePath("app"));
  tables.load(code, fallback);
  ctx.get<app::AppFonts>().toggleFonts();
}

// The controllers' texts from the loaded tables as well (the tests' own marker otherwise).
inline void translateControllers(app::Context& ctx) {
  ctx.get<app::UtilServices>().translate = [c = &ctx](std::string_view key) {
    return c->get<app::Translations>().tr(key);
  };
  ctx.get<app::UtilServices>().translatePlural =
      [c = &ctx](std::string_view key, std::int64_t count, const std::vector<std::string>& args) {
        return c->get<app::Translations>().plural(key, count, args);
      };
}

// A language and the look that follows it on `root`, through the program's own routine
// (applyAppearance), as the root view gives them to every screen.
inline app::AppTheme showInLanguage(app::Context& ctx, QWidget& root, const std::string& code,
                                    const std::string& fallback = "en") {
  useLanguage(ctx, code, fallback);
  return app::applyAppearance(ctx, root);
}

// With ORVANTA_SCREENSHOT_DIR set, the widget as "<name>.png" there.
inline void saveShot(QWidget& widget, const std::string& name) {
  const QByteArray folder = qgetenv("ORVANTA_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QDir().mkpath(QString::fromUtf8(folder));
  widget.grab().save(QString::fromUtf8(folder) + "/" + QString::fromStdString(name) + ".png");
}

}  // namespace test_support

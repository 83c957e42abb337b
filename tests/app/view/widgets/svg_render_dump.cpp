// Writes the demo backend's SVG pictures and the application's SVG assets into a folder, each
// beside its pictures as this build draws them ("<name>@<ratio>x.png"), for the Windows build's
// test that draws the same files and compares.
//   svg_render_dump <folder>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "tests/app/view/widgets/svg_comparison.h"
#include "tests/fixtures/test_backend/demo_dashboard.h"
#include "tests/support/test_paths.h"

namespace {

bool dump(const QDir& folder, const QString& name, const QByteArray& bytes) {
  QFile svg(folder.filePath(name + QStringLiteral(".svg")));
  if (!svg.open(QIODevice::WriteOnly) || svg.write(bytes) != bytes.size()) return false;
  const app::SvgPicture picture(bytes);
  for (const qreal ratio : app::test::kComparedRatios) {
    const QImage image = app::test::drawnForComparison(picture, ratio);
    const QString png = QStringLiteral("%1@%2x.png").arg(name).arg(ratio);
    if (image.isNull() || !image.save(folder.filePath(png))) {
      std::fprintf(stderr, "svg_render_dump: %s is not drawn\n", qPrintable(png));
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: svg_render_dump <folder>\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!folder.mkpath(QStringLiteral("."))) return 1;
  int written = 0;
  for (const auto& [path, bytes] : app::testing::demoPictures()) {
    // "/flags/de.svg" -> "demo_flags_de"
    QString name = QStringLiteral("demo") + path;
    name.chop(4);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (!dump(folder, name, bytes)) return 1;
    ++written;
  }
  const QDir assets(QString::fromStdString(test_support::sourcePath("app/assets/images")));
  for (const QString& file : assets.entryList({QStringLiteral("*.svg")}, QDir::Files)) {
    QFile in(assets.filePath(file));
    if (!in.open(QIODevice::ReadOnly)) return 1;
    if (!dump(folder, QStringLiteral("asset_") + file.chopped(4), in.readAll())) return 1;
    ++written;
  }
  std::printf("svg_render_dump: %d pictures in %s\n", written, argv[1]);
  return 0;
}

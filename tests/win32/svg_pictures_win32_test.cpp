// The Windows build draws the demo's SVG pictures as the native build does: each SVG file the
// native build wrote (svg_render_dump) is drawn here and compared, pixel by pixel, with the
// native build's picture of it. ORVANTA_SVG_PICTURES names the folder (as a Windows path).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "tests/app/view/widgets/svg_comparison.h"

namespace {

// The largest difference of one colour channel anywhere, and how many pixels differ by more
// than rounding.
struct Difference {
  int largest = 0;
  qsizetype differing = 0;
};

Difference compare(const QImage& a, const QImage& b) {
  Difference d;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      d.largest = std::max(d.largest, most);
      if (most > 2) ++d.differing;
    }
  return d;
}

bool anyPainted(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return true;
  return false;
}

TEST(SvgPicturesWin32, DrawsTheDemosPicturesAsTheNativeBuildDoes) {
  const char* where = std::getenv("ORVANTA_SVG_PICTURES");
  ASSERT_NE(where, nullptr) << "ORVANTA_SVG_PICTURES names no folder";
  const QDir folder(QString::fromLocal8Bit(where));
  const QStringList svgs = folder.entryList({QStringLiteral("*.svg")}, QDir::Files);
  ASSERT_FALSE(svgs.isEmpty()) << "no pictures in " << where;
  for (const QString& file : svgs) {
    SCOPED_TRACE(file.toStdString());
    QFile in(folder.filePath(file));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const app::SvgPicture picture(in.readAll());
    ASSERT_TRUE(picture.isValid());
    for (const qreal ratio : app::test::kComparedRatios) {
      SCOPED_TRACE(ratio);
      const QImage native =
          QImage(folder.filePath(QStringLiteral("%1@%2x.png").arg(file.chopped(4)).arg(ratio)))
              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
      const QImage drawn = app::test::drawnForComparison(picture, ratio)
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
      ASSERT_FALSE(native.isNull());
      ASSERT_EQ(drawn.size(), native.size());
      EXPECT_TRUE(anyPainted(drawn));
      const Difference d = compare(drawn, native);
      // The same rasteriser on both sides: only the C libraries' float functions may differ.
      EXPECT_LE(d.largest, 16);
      EXPECT_LE(d.differing, drawn.width() * drawn.height() / 100);
    }
  }
}

}  // namespace

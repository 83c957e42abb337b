// The SVG renderer the Windows program and this build share, against the demo backend's flags
// and protocol picture, the application's own SVG assets, and hostile bytes from a server.
#include "app/view/widgets/svg_picture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <vector>

#include "tests/fixtures/test_backend/demo_dashboard.h"
#include "tests/support/test_paths.h"

namespace {

using app::SvgPicture;

// One spot of a picture and the colour expected there. Samples sit inside flat areas, away from
// edges, so smoothing cannot change what is read.
struct Sample {
  QPointF at;  // in the picture's own units
  QRgb colour;
};

// What one demo picture must look like. The path is also its key in demoPictures(), and the
// samples hold for every ratio because they are scaled only when read.
struct DemoCase {
  const char* path;
  QSizeF natural;
  std::vector<Sample> samples;
};

// The colour at a point of the picture drawn at `scale` pixels per unit.
QRgb pixelAt(const QImage& image, QPointF at, double scale) {
  // The casts cut off the fraction, which picks the pixel holding the point: (0.5, 0.5) reads
  // pixel (0, 0) at scale 1 and (1, 1) at scale 2. Points have to lie inside the picture, since
  // nothing here checks the range.
  return image.pixel(int(at.x() * scale), int(at.y() * scale));
}

// Allows each channel to be off by 2, which absorbs rounding in the drawing. Alpha is compared
// too, as it is all that tells opaque black from a clear pixel.
bool sameColour(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
         std::abs(qBlue(a) - qBlue(b)) <= 2 && std::abs(qAlpha(a) - qAlpha(b)) <= 2;
}

TEST(SvgPicture, DrawsTheDemoFlagsAndProtocolPicture) {
  // Expected in the corner of the icons, which shows that the ground outside their shape is left
  // transparent and not filled.
  const QRgb clear = qRgba(0, 0, 0, 0);
  const DemoCase cases[] = {
      {"/flags/de.svg",
       {60, 42},
       {{{30, 7}, qRgb(0, 0, 0)}, {{30, 21}, qRgb(0xDD, 0, 0)}, {{30, 35}, qRgb(0xFF, 0xCE, 0)}}},
      {"/flags/nl.svg",
       {60, 42},
       {{{5, 7}, qRgb(0xAE, 0x1C, 0x28)},
        {{55, 21}, qRgb(0xFF, 0xFF, 0xFF)},
        {{30, 35}, qRgb(0x21, 0x46, 0x8B)}}},
      {"/icons/v2ray.svg",
       {48, 48},
       {{{0.5, 0.5}, clear}, {{24, 6}, qRgb(0x5B, 0x3F, 0xC8)}, {{24, 32}, qRgb(255, 255, 255)}}},
      {"/icons/amneziawg.svg",
       {48, 48},
       {{{0.5, 0.5}, clear}, {{24, 6}, qRgb(0xC0, 0x39, 0x2B)}, {{14, 20}, qRgb(255, 255, 255)}}},
      {"/icons/openvpn.svg",
       {48, 48},
       {{{0.5, 0.5}, clear}, {{24, 6}, qRgb(0xEA, 0x7E, 0x20)}, {{24, 20}, qRgb(255, 255, 255)}}},
      // The large account's group, country and server pictures.
      {"/large/g.svg",
       {60, 42},
       {{{5, 21}, qRgb(0x5B, 0x3F, 0xC8)},
        {{30, 21}, qRgb(0xFF, 0xFF, 0xFF)},
        {{55, 21}, qRgb(0x5B, 0x3F, 0xC8)}}},
      {"/large/c.svg",
       {60, 42},
       {{{30, 7}, qRgb(0x21, 0x46, 0x8B)},
        {{30, 21}, qRgb(0xFF, 0xFF, 0xFF)},
        {{30, 35}, qRgb(0x21, 0x46, 0x8B)}}},
      {"/large/s.svg",
       {60, 42},
       {{{5, 21}, qRgb(0x3C, 0xA5, 0x5C)},
        {{30, 21}, qRgb(0xFF, 0xFF, 0xFF)},
        {{55, 21}, qRgb(0x3C, 0xA5, 0x5C)}}},
  };
  const auto& pictures = app::testing::demoPictures();
  // The equal counts, together with the lookup by path below, make a newly added demo picture fail
  // here until it gets its own row of samples.
  ASSERT_EQ(pictures.size(), std::size(cases)) << "a demo picture this test does not look at";
  for (const DemoCase& c : cases) {
    SCOPED_TRACE(c.path);
    const SvgPicture picture(pictures.at(QString::fromLatin1(c.path)));
    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(picture.naturalSize(), c.natural);
    for (const double ratio : {1.0, 2.0}) {
      SCOPED_TRACE(ratio);
      // Asking for the natural size leaves no clear margin, so a sample point only needs the ratio
      // to become a pixel: (30, 35) is read at (60, 70) when the ratio is 2.
      const QImage image = picture.image(c.natural, ratio);
      // The image is measured in device pixels: 60 by 42 at ratio 2 gives 120 by 84.
      ASSERT_EQ(image.size(), (c.natural * ratio).toSize());
      EXPECT_EQ(image.devicePixelRatio(), ratio);
      for (const Sample& s : c.samples) {
        const QRgb seen = pixelAt(image, s.at, ratio);
        EXPECT_TRUE(sameColour(seen, s.colour)) << "at " << s.at.x() << "," << s.at.y() << ": "
                                                << std::hex << seen << " not " << s.colour;
      }
    }
  }
}

TEST(SvgPicture, FitsThePictureIntoTheSizeAskedCentred) {
  const SvgPicture flag(app::testing::demoPictures().at(QStringLiteral("/flags/de.svg")));
  // 60 by 42 into 30 by 30: 30 by 21, with 4.5 clear rows above and below.
  const QImage image = flag.image(QSizeF(30, 30), 1);
  ASSERT_EQ(image.size(), QSize(30, 30));
  // The flag covers rows 4.5 to 25.5 in three bands of 7, so row 2 is above it, row 6 is in the
  // black band, row 23 in the gold one and row 27 below it.
  EXPECT_EQ(qAlpha(image.pixel(15, 2)), 0);
  EXPECT_TRUE(sameColour(image.pixel(15, 6), qRgb(0, 0, 0)));
  EXPECT_TRUE(sameColour(image.pixel(15, 23), qRgb(0xFF, 0xCE, 0)));
  EXPECT_EQ(qAlpha(image.pixel(15, 27)), 0);

  // Drawn through a painter on a high-density image: at the image's own pixel density.
  QImage dense(60, 60, QImage::Format_ARGB32_Premultiplied);
  // Set before the painter opens, so that the painter works in logical units and the 30 by 30
  // rectangle covers all 60 by 60 pixels.
  dense.setDevicePixelRatio(2);
  // A new QImage holds undefined pixels, and the comparison below includes the clear rows.
  dense.fill(Qt::transparent);
  QPainter painter(&dense);
  flag.render(&painter, QRectF(0, 0, 30, 30));
  painter.end();
  // Compared without tolerance: render() and image() have to place and smooth the flag in exactly
  // the same way.
  EXPECT_EQ(dense.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy(0, 0, 60, 60),
            flag.image(QSizeF(30, 30), 2).copy(0, 0, 60, 60));

  // A size beyond the largest side is drawn at that side, the logical size kept.
  const QImage huge = flag.image(QSizeF(60000, 42000), 1);
  // The pixel count is capped, and the image makes up for it with a lower device pixel ratio, so
  // its logical width still reads 60000.
  EXPECT_EQ(huge.width(), SvgPicture::kMaxSide);
  EXPECT_EQ(huge.deviceIndependentSize().width(), 60000);
  // The height is a whole number of pixels, and each pixel now stands for several logical units,
  // so it can only come near 42000.
  EXPECT_NEAR(huge.deviceIndependentSize().height(), 42000, 42);
  // An empty side gives a null image, not an image without pixels to be handled by the caller.
  EXPECT_TRUE(flag.image(QSizeF(0, 30), 1).isNull());
}

TEST(SvgPicture, DrawsTheApplicationsOwnSvgAssets) {
  for (const char* name : {"qr_code.svg", "pass_login.svg"}) {
    SCOPED_TRACE(name);
    QFile file(
        QString::fromStdString(test_support::sourcePath(std::string("app/assets/images/") + name)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const SvgPicture picture(file.readAll());
    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(picture.naturalSize(), QSizeF(24, 24));
    const QImage image = picture.image(QSizeF(24, 24), 2);
    int white = 0, clear = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        // Only full white counts as white and only full transparency as clear. The smoothed pixels
        // along a stroke's edge count as neither.
        if (qAlpha(p) == 255 && qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255) ++white;
        if (qAlpha(p) == 0) ++clear;
      }
    // White strokes on a clear ground.
    EXPECT_GT(white, 100);
    // The image is 48 by 48, so more than 1152 of its 2304 pixels have to be clear. A filled
    // background would fail this.
    EXPECT_GT(clear, image.width() * image.height() / 2);
  }
}

// Wraps a body in a root element. The size is raw attribute text and goes in unescaped, which lets
// a case pass odd or extreme values.
QByteArray svg(const QByteArray& size, const QByteArray& body) {
  return "<svg xmlns='http://www.w3.org/2000/svg' " + size + ">" + body + "</svg>";
}

// Bytes a server might send: each is refused, draws nothing and costs little.
TEST(SvgPicture, RefusesWhatItCannotDrawWithinBounds) {
  const QByteArray flag = app::testing::demoPictures().at(QStringLiteral("/flags/de.svg"));
  const QByteArray square = "width='10' height='10'";
  const QByteArray rect = "<rect width='10' height='10' fill='red'/>";
  QByteArray manyPoints = "<path d='M0 0";
  // Each round adds two lines, since a second pair of numbers after L repeats the command.
  for (qsizetype i = 0; i < SvgPicture::kMaxPoints / 3; ++i) manyPoints += " L1 1 2 2";
  manyPoints += "' fill='red'/>";
  QByteArray gigantic = flag;
  // The padding is an XML comment before the first shape, so the file stays well formed and its
  // length is the only thing wrong with it. The comment's text alone is kMaxBytes long.
  gigantic.insert(gigantic.indexOf("<rect"),
                  "<!--" + QByteArray(SvgPicture::kMaxBytes, 'x') + "-->");
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty", ""},
      {"cut short", flag.left(flag.size() / 2)},
      {"cut inside the last tag", flag.left(flag.size() - 3)},
      {"not svg: a PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"},
      {"not svg: HTML", "<html><body><svg width='10' height='10'>" + rect + "</svg></body></html>"},
      {"not svg: text", "404 page not found"},
      {"huge dimensions", svg("width='1e9' height='1e9'", rect)},
      {"infinite dimensions", svg("width='1e40' height='1e40'", rect)},
      {"negative dimensions", svg("width='-10' height='10'", rect)},
      {"shapes far outside", svg(square, "<rect x='1e30' y='1e30' width='1e30' height='1e30'/>")},
      {"a huge stroke", svg(square, "<path d='M1 1L9 9' stroke='red' stroke-width='1e30'/>")},
      {"dashes too fine to count",
       svg(square, "<path d='M0 0L10 0L0 10L10 10' stroke='red' stroke-dasharray='0.00001'/>")},
      {"too many points", svg(square, manyPoints)},
      {"an unclosed url reference", svg(square, "<rect width='10' height='10' fill='url(#a'/>")},
      {"an unclosed url reference in a style",
       svg(square, "<rect width='10' height='10' style='fill:url(#a;stroke:red'/>")},
      {"gigantic file", gigantic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SvgPicture picture(c.bytes);
    EXPECT_FALSE(picture.isValid());
    // A default QSizeF is -1 by -1, so a refused picture reports an invalid size and not an empty
    // one.
    EXPECT_EQ(picture.naturalSize(), QSizeF());
    EXPECT_TRUE(picture.image(QSizeF(30, 30), 2).isNull());
    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Drawing a refused picture has to be harmless to the caller's image: the pixels must stay as
    // they were filled.
    picture.render(&painter, QRectF(0, 0, 30, 30));
    painter.end();
    EXPECT_EQ(image, [] {
      QImage clear(30, 30, QImage::Format_ARGB32_Premultiplied);
      clear.fill(Qt::transparent);
      return clear;
    }());
  }
  // At the limits themselves, a picture is still drawn.
  QByteArray largest = flag;
  // The 7 is the length of the comment's opening and closing marks, 4 and 3, so the file ends up
  // at exactly kMaxBytes.
  largest.insert(largest.indexOf("<rect"),
                 "<!--" + QByteArray(SvgPicture::kMaxBytes - flag.size() - 7, 'x') + "-->");
  ASSERT_EQ(largest.size(), SvgPicture::kMaxBytes);
  EXPECT_TRUE(SvgPicture(largest).isValid());
  EXPECT_TRUE(SvgPicture(svg("width='60000' height='60000'", rect)).isValid());
  // A line of 10 units in steps of 0.01 makes 1000 dashes and gaps. The refused case above has
  // about 34 units in steps of 0.00001, some 3.4 million.
  EXPECT_TRUE(SvgPicture(svg(square, "<path d='M0 0L10 0' stroke='red' stroke-dasharray='0.01'/>"))
                  .isValid());
}

}  // namespace

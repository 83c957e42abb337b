// Built twice: with Qt SVG, a well-formed picture is read and drawn; without it (the Windows
// build) no picture is valid and nothing is drawn, so every caller shows its stand-in for a
// picture that failed to load.
#include "app/view/widgets/svg_picture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

#if ORVANTA_HAVE_QT_SVG
constexpr bool kReadsSvg = true;
#else
constexpr bool kReadsSvg = false;
#endif

struct Case {
  const char* name;
  QByteArray bytes;
  bool valid;
};

bool AnyPixelPainted(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return true;
  return false;
}

TEST(SvgPicture, ReadsAndDrawsOnlyWhatItCan) {
  const Case cases[] = {
      {"well-formed",
       R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 20">)"
       R"(<rect width="10" height="20" fill="#ff0000"/></svg>)",
       kReadsSvg},
      {"cut short", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 20"><rect)", false},
      {"not svg", "\x89PNG\r\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const app::SvgPicture picture(c.bytes);
    EXPECT_EQ(picture.isValid(), c.valid);
    EXPECT_EQ(picture.naturalSize(), c.valid ? QSizeF(10, 20) : QSizeF());
    QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    picture.render(&painter, QRectF(0, 0, 12, 12));
    painter.end();
    EXPECT_EQ(AnyPixelPainted(image), c.valid);
  }
}

}  // namespace

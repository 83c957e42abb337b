// The SVG pictures a server sends: any bytes, read and drawn as the network picture view draws
// them, at its size on a high-density screen and at a stretched one. A picture that is valid
// must draw into an image of the size asked; nothing may crash, hang or run out of its bounds.
#include <QImage>
#include <QSizeF>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/view/widgets/svg_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const app::SvgPicture picture(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!picture.isValid()) return 0;
  if (picture.image(QSizeF(30, 30), 2).size() != QSize(60, 60)) std::abort();
  if (picture.image(QSizeF(48, 12), 1).size() != QSize(48, 12)) std::abort();
  return 0;
}

/*
 * Lists the distinct font faces the interface draws with and measures a short text in each, in
 * timed slices. start() collects the list and runs the first slice at once; step() works until its
 * time is up and, if faces remain, asks the Scheduler for another slice. next_ carries the
 * position from one slice to the next. The destructor cancels the pending call, because its lambda
 * holds this object.
 */
#include "app/view/theme/font_warm_up.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <chrono>
#include <set>
#include <tuple>

#include "app/core/context.h"
#include "app/view/theme/app_fonts.h"
#include "app/view/widgets/kit_style.h"

namespace app {

namespace {

// Small enough that a slice never shows as a pause.
constexpr qint64 kSliceMs = 4;

}  // namespace

std::vector<QFont> facesToWarm(Context& context) {
  AppFonts& fonts = kit::fonts(context);
  const CustomTextTheme theme = kit::textTheme(context);
  const AppTextStyle styles[] = {
      theme.bold18,  theme.medium15,  theme.semiBold25,  theme.bold16,      theme.regular16,
      theme.bold14,  theme.bold15,    theme.regular14,   theme.light12,     theme.heavy11,
      theme.bold11,  theme.bold9,     theme.medium15Alt, theme.extraBold14, theme.bold16Alt,
      theme.heavy10, theme.regular17, theme.regular15,   theme.semiBold12};
  std::vector<std::pair<double, int>> sizes;
  for (const AppTextStyle& style : styles) sizes.emplace_back(style.size, style.weight);
  for (const double size :
       {fonts.s9(), fonts.s10(), fonts.s11(), fonts.s12(), fonts.s13(), fonts.s14(), fonts.s15(),
        fonts.s16(), fonts.s17(), fonts.s18(), fonts.s20(), fonts.s22(), fonts.s25()})
    sizes.emplace_back(size, 400);
  std::vector<QFont> out;
  // Faces are compared by the pixel size and weight the font ends up with, so requested sizes that
  // end up equal are loaded once. Right to left, the five family names are the same, and the
  // passes after the first add nothing.
  std::set<std::tuple<std::string, int, int>> seen;
  const AppFonts::Families& names = fonts.families();
  for (const std::string& family : {names.appFont, names.appFont2, names.appFont_nunito_extra,
                                    names.appFont_nunito_bold, names.appFont_sora_regular}) {
    for (const auto& [size, weight] : sizes) {
      const QFont face = kit::font(family, size, weight);
      if (seen.emplace(family, face.pixelSize(), face.weight()).second) out.push_back(face);
    }
  }
  return out;
}

FontWarmUp::FontWarmUp(Context& context, QObject* parent) : QObject(parent), ctx_(context) {}

FontWarmUp::~FontWarmUp() { call_.cancel(); }

void FontWarmUp::start() {
  faces_ = facesToWarm(ctx_);
  next_ = 0;
  step();
}

void FontWarmUp::step() {
  using namespace std::chrono_literals;
  QElapsedTimer slice;
  slice.start();
  // The clock is read between faces, so one slow face can run past the limit.
  while (!done() && slice.elapsed() < kSliceMs) {
    // Measuring a text loads the face and its glyphs for Latin digits and letters.
    QFontMetricsF(faces_[next_++]).horizontalAdvance(QStringLiteral("Aa0"));
  }
  if (!done()) call_ = ctx_.get<Scheduler>().callAfter(0ms, [this] { step(); });
}

}  // namespace app

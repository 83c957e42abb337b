#pragma once

#include <optional>
#include <string>

namespace app {

class Context;

// The font families by the interface language and the scaled font sizes. Lives in the Context.
// The families are the application's names; installFontSubstitutions maps them onto installed
// fonts.
class AppFonts {
 public:
  explicit AppFonts(Context& context) : context_(context) {}

  struct Families {
    std::string appFont;
    std::string appFont2;
    std::string appFont_nunito_extra;
    std::string appFont_nunito_bold;
    std::string appFont_sora_regular;
    bool operator==(const Families&) const = default;
  };
  // "shabnam" for all five when the language is written right to left.
  static Families familiesFor(bool rightToLeft);

  // Taken from the stored language at the first read, then kept until toggleFonts.
  const Families& families();
  const std::string& appFont() { return families().appFont; }
  const std::string& appFont2() { return families().appFont2; }
  void toggleFonts();

  // Sizes in scaled text units, computed at each read.
  double size(double designSize) const;
  double s9() const { return size(9); }
  double s10() const { return size(10); }
  double s11() const { return size(11); }
  double s12() const { return size(12); }
  double s13() const { return size(13); }
  double s14() const { return size(14); }
  double s15() const { return size(15); }
  double s16() const { return size(16); }
  double s17() const { return size(17); }
  double s18() const { return size(18); }
  double s20() const { return size(20); }
  double s22() const { return size(22); }
  double s25() const { return size(25); }

 private:
  Context& context_;
  std::optional<Families> families_;
};

// Maps the application's family names onto fonts the system has (Debian's font packages):
// "shabnam" onto Noto's Arabic faces, the Nunito names onto Open Sans, "sora_regular" onto Sora.
void installFontSubstitutions();

}  // namespace app

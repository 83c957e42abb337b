// The small views: sizes, colours and the rules of their parameters.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QTest>

#include "app/data/storage/shared_store.h"
#include "app/view/l10n/translations.h"
#include "app/view/widgets/app_arrow.h"
#include "app/view/widgets/app_button.h"
#include "app/view/widgets/app_card.h"
#include "app/view/widgets/app_text.h"
#include "app/view/widgets/card_surface.h"
#include "app/view/widgets/custom_elevated_button.h"
#include "app/view/widgets/elided_label.h"
#include "app/view/widgets/inverse_elevated_button.h"
#include "app/view/widgets/kit_style.h"
#include "app/view/widgets/linear_gradient_text.h"
#include "tests/app/view/widgets/kit_fixture.h"
#include "tests/support/screen_setup.h"

namespace app {
namespace {

// Adds a way to put a view on the fixture's current screen. The screen then owns the view, so a
// test either deletes it itself or leaves it to the fixture.
class BasicViews : public test::KitFixture {
 protected:
  template <class T>
  T* place(T* view) {
    // setParent hides a widget, so show() has to come after it. No layout manages the screen, so
    // the size given by adjustSize, or by a later resize in a test, holds.
    view->setParent(navigator->currentScreen());
    view->adjustSize();
    view->show();
    return view;
  }
};

// A card surface with the tap it is given, if any.
class TestCard : public CardSurface {
 public:
  TestCard(Context& context, bool filled, std::function<void()> onTap, QWidget* parent)
      : CardSurface(context, filled, parent) {
    // An empty function is not passed on, which gives the surface that has no tap at all.
    if (onTap) setOnTap(std::move(onTap));
  }
};

// Counts the presses that reach it.
class PressCounter : public QWidget {
 public:
  // Qt hands a mouse press that a child ignores on to its parent, so a count of 1 means the
  // surface let the press through and 0 means it took it.
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST_F(BasicViews, CardSurfacePaintsItsCardAndTakesOnlyTheTapItIsGiven) {
  // QImage::pixel returns the stored value of a premultiplied image, so the expected colour has to
  // be premultiplied as well; for a translucent card colour the two forms differ.
  const QRgb card = qPremultiply(kit::colors(ctx()).cardColor);
  const struct {
    const char* name;
    bool filled;
    bool tappable;
  } cases[] = {{"card", true, false}, {"card with a tap", true, true}, {"tile", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PressCounter parent;
    int taps = 0;
    std::function<void()> onTap;
    if (c.tappable) onTap = [&taps] { ++taps; };
    auto* surface = new TestCard(ctx(), c.filled, onTap, &parent);
    surface->setGeometry(0, 0, 200, 100);
    parent.resize(200, 100);
    parent.show();
    const QPoint centre(100, 50);
    const auto pixel = [&](QPoint at) {
      QImage image(surface->size(), QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      // DrawChildren alone leaves out the window background. On an image filled with transparent,
      // a point the surface does not paint therefore stays 0, which is what the unfilled tile and
      // the rounded corner are checked against.
      surface->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
      return image.pixel(at);
    };
    const QRgb idle = pixel(centre);
    EXPECT_EQ(idle, c.filled ? card : 0u);
    EXPECT_EQ(pixel(QPoint(0, 0)), 0u);  // the corner is rounded off

    QTest::mousePress(surface, Qt::LeftButton, {}, centre);
    EXPECT_EQ(pixel(centre) != idle, c.tappable);  // lit while pressed
    // Read after the first press and before the second one below, which would raise the count of a
    // surface without a tap to 2.
    EXPECT_EQ(parent.presses, c.tappable ? 0 : 1);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, centre);
    EXPECT_EQ(pixel(centre), idle);
    EXPECT_EQ(taps, c.tappable ? 1 : 0);
    // A press that ends outside does not tap.
    QTest::mousePress(surface, Qt::LeftButton, {}, centre);
    // x = 300 lies beyond the 200 wide surface, so the count stays at the 1 of the first tap, or
    // at 0 without one.
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(300, 50));
    EXPECT_EQ(taps, c.tappable ? 1 : 0);
  }
}

// With n colours, stop i stands at i / (n - 1): four colours land on 0, 1/3, 2/3 and 1. For a
// single colour that division has no result, and it stands alone at 0. The half-transparent white
// is built with fromRgba because QColor's constructor from a QRgb drops the alpha.
TEST(EvenStops, SpreadOverTheGradientFromStartToEnd) {
  using Stops = QGradientStops;
  const struct {
    std::vector<Argb> colors;
    Stops stops;
  } cases[] = {
      {{0xFF112233}, {{0.0, QColor(0x11, 0x22, 0x33)}}},
      {{0xFF000000, 0x80FFFFFF}, {{0.0, QColor(0, 0, 0)}, {1.0, QColor::fromRgba(0x80FFFFFF)}}},
      {{0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF000000},
       {{0.0, Qt::blue}, {1.0 / 3, Qt::green}, {2.0 / 3, Qt::red}, {1.0, Qt::black}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colors.size());
    QLinearGradient gradient(0, 0, 1, 0);
    kit::setEvenStops(gradient, c.colors);
    const Stops stops = gradient.stops();
    ASSERT_EQ(stops.size(), c.stops.size());
    for (int i = 0; i < stops.size(); ++i) {
      EXPECT_DOUBLE_EQ(stops[i].first, c.stops[i].first) << i;
      // Comparing rgba() checks the alpha along with the three colour channels.
      EXPECT_EQ(stops[i].second.rgba(), c.stops[i].second.rgba()) << i;
    }
  }
}

TEST_F(BasicViews, ElidedLabelKeepsItsTextAndCutsWhatItShows) {
  const QString full = QString(80, 'w');
  auto* label = place(new ElidedLabel(full));
  EXPECT_EQ(label->fullText(), full);
  // The wide case stands between two narrow ones on purpose of the check: the label must win its
  // whole text back at 4000 and cut it anew at 90, which works only if the cut starts from the
  // full text and not from what was last shown.
  const struct {
    int width;
    bool cut;
  } cases[] = {{40, true}, {4000, false}, {90, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    label->resize(c.width, label->height());
    EXPECT_EQ(label->fullText(), full);
    EXPECT_EQ(label->shownText().endsWith(QChar(0x2026)), c.cut);
    // The ellipsis counts towards the width, so a cut has to leave room for it.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->shownText()), c.width);
  }
  // A larger font cuts it again at the same width; a new text is cut at once.
  const QString before = label->shownText();
  QFont font = label->font();
  // pixelSize() is -1 for a font whose size was set in points, so doubling it would be
  // meaningless; 30 is used instead.
  font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() * 2 : 30);
  label->setFont(font);
  EXPECT_LT(label->shownText().size(), before.size());
  label->setFullText(QString(80, 'm'));
  EXPECT_TRUE(label->shownText().startsWith(QLatin1Char('m')));
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->shownText()), 90);
}

TEST_F(BasicViews, CustomElevatedButtonIs165By52AtEveryWindowSize) {
  struct Case {
    QSize window;
    bool landscape;
  };
  for (const Case& c : {Case{{360, 690}, false}, Case{{400, 760}, false}, Case{{400, 724}, false},
                        Case{{420, 720}, true}}) {
    // Packs both sides into one number for the failure message: 360 by 690 reads 3600690.
    SCOPED_TRACE(c.window.width() * 10000 + c.window.height());
    // The design size and the window size both go to ScreenUtil before the button is built, so a
    // button that scaled with them would miss 165 by 52 in some case.
    ctx().get<ScreenUtil>().setDesignSize(ScreenUtil::designSizeFor(c.landscape));
    setWindow(c.window.width(), c.window.height());
    int taps = 0;
    auto* button = place(new CustomElevatedButton(ctx(), "Sign in", [&] { ++taps; }));
    button->resize(300, 100);  // a layout cannot stretch it
    EXPECT_EQ(button->size(), QSize(165, 52));
    EXPECT_EQ(button->gradient(), (std::vector<Argb>{0xFF7300FE, 0xFFD200FE}));
    EXPECT_EQ(button->shadowColor(), 0xFFFFFFFFu);
    // Left to right: purple at the start, magenta at the end.
    const QImage image = button->grab().toImage();
    // The two probes mirror each other, 12 pixels in from either end and near the top edge, away
    // from the middle of the button. Over a gradient as wide as the button, red has already moved
    // by about 7 of its 95 steps at x = 12, more than the default tolerance of 6, hence 16.
    EXPECT_TRUE(near(image.pixelColor(12, 8), QColor::fromRgba(0xFF7300FE), 16))
        << image.pixelColor(12, 8).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(152, 8), QColor::fromRgba(0xFFD200FE), 16))
        << image.pixelColor(152, 8).name().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // Otherwise the screen would keep the button beside the one of the next window size.
    delete button;
  }
}

// The enabled flag changes the look alone: the faded button still runs its action on a click, so a
// caller that wants no action has to see to that itself.
TEST_F(BasicViews, InverseElevatedButtonCallsItsActionInBothLooks) {
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    int presses = 0;
    InverseElevatedButtonArgs args;
    args.text = "Continue";
    args.onPressed = [&] { ++presses; };
    args.enabled = enabled;
    args.width = 200;
    auto* button = place(new InverseElevatedButton(ctx(), std::move(args)));
    EXPECT_EQ(button->background(), enabled ? 0xFFFFFFFFu : 0x99FFFFFFu);
    EXPECT_EQ(button->textColor(), 0xFF3D2096u);
    // Adding 0.5 before the cast rounds the scaled height to the nearest whole pixel.
    EXPECT_EQ(button->height(), static_cast<int>(ctx().get<ScreenUtil>().w(48) + 0.5));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    delete button;
  }
  InverseElevatedButtonArgs coloured;
  coloured.color = 0xFF123456;
  auto* button = place(new InverseElevatedButton(ctx(), coloured));
  EXPECT_EQ(button->background(), 0xFF123456u);
  // The faded look replaces a colour of the button's own too, with the same translucent white as
  // for a button without one.
  button->setEnabledLook(false);
  EXPECT_EQ(button->background(), 0x99FFFFFFu);
}

// The keyboard reaches the button: Return and Enter press it as Space does.
TEST_F(BasicViews, InverseElevatedButtonTakesReturnAndEnter) {
  int presses = 0;
  InverseElevatedButtonArgs args;
  args.text = "Sign in";
  args.onPressed = [&] { ++presses; };
  auto* button = place(new InverseElevatedButton(ctx(), std::move(args)));
  EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
  QTest::keyClick(button, Qt::Key_Return);
  QTest::keyClick(button, Qt::Key_Enter);
  QTest::keyClick(button, Qt::Key_Space);
  // keyClick sends a press and a release, so a total of 3 also shows that no key fires on both.
  EXPECT_EQ(presses, 3);
  QTest::keyClick(button, Qt::Key_A);
  EXPECT_EQ(presses, 3);
}

// A text colour from the dashboard's set is made to read at 4.5:1, keeping the colour when it
// already does.
TEST(ReadableOn, DarkensOrLightensOnlyWhatDoesNotRead) {
  // kept tells whether the text colour must come back unchanged. Where it is false, the result
  // must differ and still reach 4.5:1; the dark grey pair starts at about 1.6:1.
  struct Case {
    Argb text, background;
    bool kept;
  };
  const Case cases[] = {
      {0xFFED4C5C, 0xFFE4E4E4, false},  // the retry sheet's exit: 2.85:1
      {0xFFFFFFFF, 0xFF5B3FC8, true},   // white on the button blue
      {0xFF9E9E9E, 0xFF101010, true},
      {0xFF404040, 0xFF202020, false},  // dark grey on black: lightened
      {0xFF3CA55C, 0xFF1B1530, true},
  };
  for (const Case& c : cases) {
    const Argb out = kit::readableOn(c.text, c.background);
    EXPECT_GE(kit::contrastRatio(out, c.background), 4.5) << std::hex << c.text;
    EXPECT_EQ(out == c.text, c.kept) << std::hex << c.text;
  }
  // Fixes the scale of the ratio: white against black is (1 + 0.05) / (0 + 0.05) = 21, the largest
  // value there is.
  EXPECT_NEAR(kit::contrastRatio(0xFFFFFFFF, 0xFF000000), 21.0, 0.01);
}

TEST_F(BasicViews, AppArrowTurnsOnlyForRightToLeftLanguages) {
  struct Case {
    const char* language;
    int rotation;
  };
  for (const Case& c : {Case{"fa", 180}, Case{"ar", 180}, Case{"en", 0}, Case{"tr", 0},
                        Case{"zh", 0}, Case{"es", 0}}) {
    SCOPED_TRACE(c.language);
    // Set before the arrow is built, so the rotation read below belongs to this language.
    store().setLanguage(c.language);
    AppArrow arrow(ctx());
    EXPECT_EQ(arrow.rotation(), c.rotation);
    // The side is 15 scaled by ScreenUtil and rounded to the nearest pixel, and it is the same for
    // both rotations.
    const int side = static_cast<int>(ctx().get<ScreenUtil>().r(15) + 0.5);
    EXPECT_EQ(arrow.size(), QSize(side, side));
  }
}

// A justified paragraph stays justified where the language's lines stretch evenly; Persian,
// Arabic and Chinese lines would open wide gaps around a Latin word, and stand at their start.
TEST_F(BasicViews, JustifiedTextOnlyWhereTheLanguageJustifiesEvenly) {
  struct Case {
    const char* language;
    Qt::Alignment horizontal;
  };
  for (const Case& c :
       {Case{"en", Qt::AlignJustify}, Case{"tr", Qt::AlignJustify}, Case{"es", Qt::AlignJustify},
        Case{"fa", Qt::AlignRight}, Case{"ar", Qt::AlignRight}, Case{"zh", Qt::AlignLeft}}) {
    SCOPED_TRACE(c.language);
    // Has to come before the text is built and before isRightToLeft() is asked below, as both
    // depend on the language in use.
    test_support::useLanguage(ctx(), c.language);
    auto* text = place(new AppText(
        ctx(), {.text = QStringLiteral("Wi-Fi VPN IP"), .textAlign = Qt::AlignJustify}));
    // The direction is put on the text by hand, so that it matches the language whatever the
    // screen around it has.
    text->setLayoutDirection(ctx().get<Translations>().isRightToLeft() ? Qt::RightToLeft
                                                                       : Qt::LeftToRight);
    // AlignHorizontal_Mask includes the AlignAbsolute bit. Taking that bit out compares the side
    // alone, whether or not the text also asks for an absolute one.
    EXPECT_EQ(text->alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute, c.horizontal);
    delete text;
  }
}

TEST_F(BasicViews, AppCardAndAppButtonFills) {
  AppCard plain(ctx(), AppCardArgs{});
  EXPECT_EQ(plain.fillColor(), 0x42000000u);
  AppCardArgs grow;
  auto* tall = new QLabel("x");
  // Far more than the fixture's window height of 690, so a card held to the window would fail the
  // check.
  tall->setMinimumHeight(900);
  grow.child = tall;
  AppCard grown(ctx(), grow);
  grown.adjustSize();
  EXPECT_GE(grown.height(), 900);  // no maximum height: it grows with its child
  AppCardArgs coloured;
  coloured.color = 0xFF00FF00;
  coloured.maxHeight = 50;
  coloured.child = new QLabel("y");
  AppCard bounded(ctx(), coloured);
  EXPECT_EQ(bounded.fillColor(), 0xFF00FF00u);
  EXPECT_EQ(bounded.maximumHeight(), 50);

  // Without a colour the fill has two entries, the same blue solid and then translucent, and the
  // type picks the second alpha, 0x99 or 0x80, and the text colour. A given colour replaces both
  // entries with itself alone and leaves the text white.
  struct Case {
    const char* name;
    AppButtonType type;
    std::optional<Argb> color;
    std::vector<Argb> fill;
    Argb text;
  };
  const Case cases[] = {
      {"normal", AppButtonType::NORMAL, std::nullopt, {0xFF5B3FC8, 0x995B3FC8}, 0xFFFFFFFF},
      {"forgot",
       AppButtonType::FORGOT_PASSWORD,
       std::nullopt,
       {0xFF5B3FC8, 0x805B3FC8},
       0xFF08174E},
      {"coloured", AppButtonType::NORMAL, Argb{0xFFE4E4E4}, {0xFFE4E4E4}, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int taps = 0;
    AppButtonArgs args;
    args.text = "Go";
    args.height = 50;
    args.width = 150;
    args.type = c.type;
    args.color = c.color;
    args.onTap = [&] { ++taps; };
    auto* button = place(new AppButton(ctx(), std::move(args)));
    EXPECT_EQ(button->fill(), c.fill);
    EXPECT_EQ(button->textColor(), c.text);
    // Height and width are taken as given here, without the scaling that ScreenUtil applies
    // elsewhere.
    EXPECT_EQ(button->size(), QSize(150, 50));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
  }
}

// A style wins as a whole: its 18 stands although fontSize says 30, and the family comes from
// AppFonts. Without a style, size, weight and family are read from the separate fields, with 700
// meaning Bold and 900 meaning Black.
TEST_F(BasicViews, AppTextTakesTheStyleOrBuildsOne) {
  AppTextArgs styled;
  styled.text = "a";
  styled.style = AppTextStyle{18, 700};
  styled.fontSize = 30;  // ignored beside a style
  const QFont fromStyle = AppText::fontFor(ctx(), styled);
  EXPECT_EQ(fromStyle.pixelSize(), 18);
  EXPECT_EQ(fromStyle.weight(), QFont::Bold);
  EXPECT_EQ(fromStyle.family().toStdString(), ctx().get<AppFonts>().appFont());
  AppTextArgs built;
  built.fontSize = 12;
  built.fontWeight = 900;
  built.fontFamily = "sora_regular";
  const QFont fromParts = AppText::fontFor(ctx(), built);
  EXPECT_EQ(fromParts.pixelSize(), 12);
  EXPECT_EQ(fromParts.weight(), QFont::Black);
  EXPECT_EQ(fromParts.family(), "sora_regular");
}

TEST_F(BasicViews, LinearGradientTextShowsOnlyTheTextInItsGradient) {
  auto* text = place(new LinearGradientText("WWWWWWWW", QFont("DejaVu Sans", 40, QFont::Black),
                                            {0xFFFF0000, 0xFF0000FF}));
  QImage image(text->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  text->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // Counts solid pixels in the outer quarters of the image. At the left red must outweigh blue, at
  // the right the reverse; exact colours would not do, because the gradient has already moved on
  // at any point inside.
  int reddish = 0, bluish = 0;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y) {
      const QColor c = image.pixelColor(x, y);
      // Skips the empty ground and the soft edges of the letters.
      if (c.alpha() < 200) continue;
      if (x < image.width() / 4 && c.red() > c.blue()) ++reddish;
      if (x > image.width() * 3 / 4 && c.blue() > c.red()) ++bluish;
    }
  EXPECT_GT(reddish, 0);
  EXPECT_GT(bluish, 0);
  // Between the letters nothing is painted.
  EXPECT_LT(image.pixelColor(image.width() / 2, 0).alpha(), 50);
}

// A text wider than its place is drawn smaller, down to 80 %, then ends in "…"; a text that fits
// is drawn as it is. Whatever is drawn fits the place.
TEST_F(BasicViews, LinearGradientTextFitsItsPlace) {
  QFont font("DejaVu Sans");
  font.setPixelSize(20);
  auto* text = place(new LinearGradientText("Home traffic credit", font, {0xFFFFFFFF}));
  // Measured at the full 20 pixels, so each room below is a share of the unshrunk width.
  const double full = QFontMetricsF(font).horizontalAdvance(text->text());
  struct Case {
    double room;  // share of the text's own width
    bool smaller;
    bool ellipsis;
  };
  // 20 pixels may shrink to 16. At 0.9 of the width a size between the two is enough and the text
  // stays whole; at 0.5 even 16 still needs about 0.8, so the text is cut as well.
  for (const Case& c : {Case{1.2, false, false}, Case{0.9, true, false}, Case{0.5, true, true}}) {
    SCOPED_TRACE(c.room);
    // The 2 added here is the 2 that the width check below takes off again, which leaves the text
    // its share of the full width, rounded down.
    text->setFixedWidth(static_cast<int>(full * c.room) + 2);
    const auto shown = text->fitted();
    EXPECT_LE(QFontMetricsF(shown.font).horizontalAdvance(shown.text), text->width() - 2);
    EXPECT_EQ(shown.font.pixelSize() < 20, c.smaller);
    // 16 is 80 % of 20, the floor that holds for the cut text too.
    EXPECT_GE(shown.font.pixelSize(), 16);
    EXPECT_EQ(shown.text.endsWith(QChar(0x2026)), c.ellipsis);
    if (!c.ellipsis) {
      EXPECT_EQ(shown.text, text->text());
    } else {
      // The cut falls between letters: what stands before the ellipsis begins the text.
      EXPECT_TRUE(text->text().startsWith(shown.text.chopped(1)));
    }
  }
}

}  // namespace
}  // namespace app

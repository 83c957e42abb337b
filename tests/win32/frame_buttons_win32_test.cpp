// The engine's view in the Windows host window, under wine with a display: the minimise and
// maximise buttons the application asks of its window (the view's window flags) appear on the
// host window's frame, and the view stays a child of the host window through each change of its
// flags, which makes Qt replace the view's native window.
#include "tests/win32/embedded_view_fixture.h"

namespace host {
namespace {

struct Buttons {
  bool minimise;
  bool maximise;
};

class FrameButtonsWin32Test : public EmbeddedViewTest {
 protected:
  Buttons FrameButtons() const {
    const LONG_PTR style = GetWindowLongPtrW(host_, GWL_STYLE);
    return {(style & WS_MINIMIZEBOX) != 0, (style & WS_MAXIMIZEBOX) != 0};
  }
};

TEST_F(FrameButtonsWin32Test, TheButtonsTheApplicationAsksForAreOnTheHostWindowsFrame) {
  const struct {
    const char* name;
    Buttons asked;
  } cases[] = {
      {"both", {true, true}},
      {"minimise only", {true, false}},
      {"none", {false, false}},
      {"both again", {true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // As the application's window manager asks, one call after the other, on the view's window.
    QWidget* window = view_->window();
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, c.asked.maximise);
    window->setWindowFlag(Qt::WindowMinimizeButtonHint, c.asked.minimise);
    // The replaced native window is embedded again from the event loop; what is still queued
    // then runs, and the view must still be in place after it.
    ASSERT_TRUE(RunEventsUntil([this] { return Embedded(view_, host_); }));
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_TRUE(Embedded(view_, host_));
    EXPECT_EQ(FrameButtons().minimise, c.asked.minimise);
    EXPECT_EQ(FrameButtons().maximise, c.asked.maximise);
    // The host window keeps its title bar: only the two buttons follow the application.
    EXPECT_EQ(GetWindowLongPtrW(host_, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
  }
}

}  // namespace
}  // namespace host

int main(int argc, char** argv) { return host::RunEmbeddedViewTests(argc, argv); }

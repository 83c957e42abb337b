#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace app {

class Context;

// For tests that drive the real program from outside (its window has no other way to be
// read): while the environment names a file in ORVANTA_UI_DUMP_FILE, the visible texts of the
// application's windows are written there, one view a line as
// "<objectName>\t<x>,<y>,<width>,<height>\t<text>\t<colour>\t<shown>" (geometry in its window,
// text as displayed, so a password shows its mask), then the tunnel status as the line
// "vpnStatus\t-\t<INITIAL|LOADING|SUCCESS|FAILED>". <colour> is the colour a text is drawn in
// ("#AARRGGBB"; a gradient's colours separated by ","), "-" for a view without a text or a
// disabled one; <shown> is the part of the view left to be seen on the screen,
// "<x>,<y>,<width>,<height>" in screen coordinates, "-" when nothing of it is seen or another view
// lies over its middle. Two fields follow: <extent>, the box the text's strokes take as the view
// draws it ("<x>,<y>,<width>,<height>" in its window, wider or taller than the view when the text
// does not fit; as wide as it advances, as tall as its ink, a rich text's as tall as its lines),
// and <font>, "<pixel size>,<weight>"; "-" for a line without a text (or for a view that draws
// its own text and has not drawn it yet). Such a view names what it drew at its last paint: that
// is the text of its line (cut short, if it was) and its extent. A view marked as showing a name
// has an eighth field, <reading>: the name's letters and digits in the order they stand on the
// screen from left to right. A view that toasts must keep clear of has a line of its own,
// "<objectName>:keepClear", with its geometry and no text, whose <shown> looks through toasts
// (what a toast covers there would be seen without it). A network picture that does not show yet
// has a line "<objectName>:loading", one whose load failed "<objectName>:failed" (its geometry,
// no text). A view that draws its texts itself names each in a line "<objectName>:painted" (its
// area, text, colour, extent and font); its own line then has no colour. Rewritten whole when it
// changes, a few times a second.
class UiDump : public QObject {
 public:
  UiDump(Context& context, QString path, QObject* parent);

  // The lines for the application's visible top-level windows now.
  static QString snapshot();

  // Starts a dump when the environment asks for one; owned by `parent`.
  static void installFromEnvironment(Context& context, QObject* parent);

 private:
  void write();

  Context& context_;
  QString path_;
  QString last_;
  QTimer timer_;
};

}  // namespace app

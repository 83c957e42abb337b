#pragma once

#include <windows.h>

#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;
class QWindow;

namespace host {

// Keeps the engine's view a child of the host window that fills its client area. To the
// application the view is its top-level window, so what it asks of that window goes to the host
// window: a move places the host window there, a resize gives it that client size, a show or a
// hide shows or hides it, a restore restores it, its minimum and maximum sizes bound the frame
// (a fixed size leaves no resize border). What the user does to the host window (close to the
// tray, minimise, restore) comes back to the view as its own visibility and state, so that the
// application's next show or restore is one Qt acts on. Qt makes a new native window when the
// application changes the view's window flags; that one is placed in the host window again.
class ViewEmbedder : public QObject {
 public:
  ViewEmbedder(QWidget* view, HWND host);
  ~ViewEmbedder() override;

  HWND ViewWindow() const;

  // The view over the host window's whole client area.
  void FitToHost();

  // The host window's messages that concern the view; true when answered here, in `result`.
  bool HostMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  double Ratio() const;
  void Released();
  void ApplyButtons(Qt::WindowFlags flags);
  Qt::WindowFlags HostButtons() const;
  void Embed();
  void PlaceHost();
  void SizeHost();
  void HostShown(bool shown);
  void HostMinimised(bool minimised);
  void HideHostUnlessReplaced();
  bool FixedSize() const;
  void ApplyResizeBorder();
  SIZE FrameFor(const QSize& view_size) const;
  void BoundFrame(MINMAXINFO& limits) const;

  QPointer<QWidget> view_;
  QWindow* parent_;
  HWND host_;
  bool embedding_ = false;
  bool fitting_ = false;
  bool flags_changed_ = false;
  // The view is being made to match the host window: its events ask nothing of the host.
  bool following_host_ = false;
  // The host window was hidden (closed to the tray, or hidden by the application).
  bool host_hidden_ = false;
};

}  // namespace host

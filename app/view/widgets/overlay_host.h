#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/view/widgets/modal_route.h"

class QWidget;

namespace app {

class Context;
class LoadingOverlay;
class ToastHost;
class KitFeedback;
class KitDialogs;

// The layers over the root's routes, each a child widget of the root, from the bottom: route
// overlays (dialogs and sheets), the loading overlay, toasts. While the loading overlay is shown,
// or else while a dialog or sheet is open, mouse and key input meant for anything under it is
// dropped. Owns the kit's Feedback and Dialogs. Made by the root view.
class OverlayHost : public QObject {
  Q_OBJECT

 public:
  OverlayHost(Context& context, QWidget& root);
  ~OverlayHost() override;

  // The host of the root that holds `widget`; null when there is none.
  static OverlayHost* of(const QWidget& widget);

  QWidget& root() const { return *root_; }
  QWidget& routeLayer() const { return *routeLayer_; }
  LoadingOverlay& loading() const { return *loading_; }
  ToastHost& toasts() const { return *toasts_; }
  KitFeedback& feedback() const { return *feedback_; }
  KitDialogs& dialogs() const { return *dialogs_; }

  // Opens a dialog or sheet on top of the others, owned by the screen route open now.
  ModalRoute* push(ModalRouteArgs args);
  // Names the screen route open now (the navigator's opening; 0: none, owned by no route).
  void setOwnerNow(std::function<std::uint64_t()> ownerNow) { ownerNow_ = std::move(ownerNow); }
  // Closes the dialogs and sheets opened over the screen route `owner`, which has gone: what
  // they would act on is deleted with it.
  void closeOwnedBy(std::uint64_t owner);
  // The open dialogs and sheets, oldest first.
  std::vector<ModalRoute*> routes() const;
  // The widget that takes the input now (the loading overlay or the top route); null when none.
  QWidget* inputOwner() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeLayers();
  void closed(ModalRoute* route);

  Context& context_;
  QPointer<QWidget> root_;
  QWidget* routeLayer_;
  LoadingOverlay* loading_;
  ToastHost* toasts_;
  struct Open {
    QPointer<ModalRoute> route;
    std::uint64_t owner = 0;
  };
  std::vector<Open> routes_;
  std::function<std::uint64_t()> ownerNow_;
  std::unique_ptr<KitFeedback> feedback_;
  std::unique_ptr<KitDialogs> dialogs_;
};

}  // namespace app

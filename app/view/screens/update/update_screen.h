#pragma once

#include <QWidget>
#include <vector>

#include "app/logic/controllers/account_controller.h"

class QAbstractButton;

namespace app {

class Context;
class InverseElevatedButton;
class ReleaseNoteText;

// Tells the user about the newer version that `AccountController.availableUpdate()` holds: an
// optional update can be skipped to the home screen, a forced one offers no way out. Closing it
// marks the update screen as closed and, a second later, has the connection controller announce a
// change.
class UpdateScreen : public QWidget {
  Q_OBJECT

 public:
  explicit UpdateScreen(Context& context, QWidget* parent = nullptr);
  ~UpdateScreen() override;

  bool isOptional() const { return optional_; }
  QAbstractButton* skipButton() const { return skip_; }
  InverseElevatedButton* directButton() const { return direct_; }
  InverseElevatedButton* storeButton() const { return store_; }
  const std::vector<ReleaseNoteText*>& notes() const { return notes_; }
  int topSpace() const { return topSpace_; }

 protected:
  // Escape skips an optional update, as its skip button does; a forced one has no way out.
  void keyPressEvent(QKeyEvent* event) override;
  // An optional update takes the keys unless one of its buttons holds them.
  void showEvent(QShowEvent* event) override;

 private:
  Context& context_;
  bool optional_ = false;
  int topSpace_ = 0;
  QAbstractButton* skip_ = nullptr;
  InverseElevatedButton* direct_ = nullptr;
  InverseElevatedButton* store_ = nullptr;
  std::vector<ReleaseNoteText*> notes_;
};

}  // namespace app

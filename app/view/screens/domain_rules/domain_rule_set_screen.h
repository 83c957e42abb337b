#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <string>

class QLineEdit;
class QMenu;
class QVBoxLayout;

namespace app {

class AppText;
class Context;
class DomainRuleController;
class GlyphButton;
class ToggleSwitch;

// The user's domain rules: the on/off switch, the routing mode, the add box and the list. Owns
// its controller for as long as it is open; refreshes its widgets whenever the controller
// announces a change.
class DomainRuleSetScreen : public QWidget {
 public:
  explicit DomainRuleSetScreen(Context& context, QWidget* parent = nullptr);
  ~DomainRuleSetScreen() override;

  DomainRuleController& controller() { return *controller_; }
  void refresh();

  // The add box: adds its text, or tells why not.
  void addCurrent();
  // The clear-all confirmation.
  void confirmClear();
  // The menus, opened below their buttons; returned for the caller to act on.
  QMenu* openModeMenu();
  QMenu* openMoreMenu();

 private:
  QWidget* buildHeaderPanel();
  QWidget* buildAddBar();
  QWidget* buildSiteRow(const std::string& domain);

  Context& context_;
  std::unique_ptr<DomainRuleController> controller_;
  ToggleSwitch* switch_ = nullptr;
  QWidget* modeButton_ = nullptr;
  AppText* modeLabel_ = nullptr;
  AppText* modeDescription_ = nullptr;
  QLineEdit* input_ = nullptr;
  QWidget* listHolder_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  AppText* emptyText_ = nullptr;
  std::map<std::string, QWidget*> rows_;
  QMenu* menu_ = nullptr;
};

}  // namespace app

#pragma once

#include <QWidget>

namespace app {

class Context;
class CustomListTile;
class CustomListTilePopupMenu;
class AppScaffold;

// The settings list: devices, share VPN, language, interface adapter, domain rules and, under
// the DNS row's rule, the DNS choice. Refreshes its rows whenever the settings controller
// announces a change.
class SettingsScreen : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsScreen(Context& context, QWidget* parent = nullptr);

  // Takes the current settings into the existing rows.
  void refresh();

 protected:
  void showEvent(QShowEvent*) override;

 private:
  void openDevices();
  void openDomainRules();

  Context& context_;
  AppScaffold* frame_;
  CustomListTile* devices_;
  CustomListTile* shareVpn_;
  CustomListTile* language_;
  CustomListTilePopupMenu* adapter_;
  CustomListTilePopupMenu* domainRules_;
  CustomListTile* dns_;
  bool awaitingDomainRules_ = false;
};

}  // namespace app

#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>

#include "app/desktop_notices.h"
#include "app/tray_menu_model.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace orvex {

class AppRouter;
class KillSwitch;
class SettingsService;
class SubscriptionService;
class VpnService;

// The client's place in the system tray: an icon per connection state, a tooltip, a menu
// (connect or disconnect, the server groups, show the window, the engine log, quit) built from
// tray::MenuModel, and the desktop notifications. Where a tray
// exists, closing the window hides it and the tunnel keeps running; where none exists the tray
// does nothing and closing the window quits as before.
class DesktopTray : public QObject {
  Q_OBJECT

 public:
  DesktopTray(VpnService& vpn, SettingsService& settings, SubscriptionService* subscription, QWindow* window,
              bool trayAvailable, QObject* parent = nullptr);
  ~DesktopTray() override;

  bool active() const { return _tray != nullptr; }
  QSystemTrayIcon* trayIcon() const { return _tray.get(); }
  QMenu* menu() const { return _menu.get(); }
  QAction* connectAction() const { return _connectAction; }
  // The server groups, one checkable entry each, as the home screen's sheet lists them.
  QMenu* serverMenu() const { return _serverMenu.get(); }
  // What the menu and the tooltip show now.
  tray::MenuModel model() const;
  // Shown while the kill switch blocks the internet with no tunnel: the home screen's "Unblock".
  QAction* unblockAction() const { return _unblockAction; }
  QAction* showAction() const { return _showAction; }
  QAction* engineLogAction() const { return _engineLogAction; }
  QAction* quitAction() const { return _quitAction; }
  QString toolTip() const;

  // Lets the drop notice, the state and the menu say whether the kill switch holds the traffic back.
  void setKillSwitch(KillSwitch* killSwitch);
  // Where "Engine log" opens its page.
  void setRouter(AppRouter* router);

  // Brings the window back from the tray, or to the front.
  void showWindow();
  // Brings the window back and opens the engine log page in it.
  void showEngineLog();

  // The per-state icons, drawn from the client's logo: grey when off, faded while it changes, in
  // colour when connected.
  static QIcon iconFor(int connectionState);

 Q_SIGNALS:
  // Quit from the menu: the entry point leaves through its normal exit, which ends the tunnel.
  void quitRequested();
  void noticeShown(const orvex::DesktopNotice& notice);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _refresh();
  bool _blocking() const;
  void _show(const std::optional<DesktopNotice>& notice);
  void _checkPlan();
  void _rebuildServers(const QList<tray::ServerItem>& items);

  VpnService& _vpn;
  SettingsService& _settings;
  QPointer<SubscriptionService> _subscription;
  QPointer<KillSwitch> _killSwitch;
  QPointer<AppRouter> _router;
  QPointer<QWindow> _window;
  DesktopNoticeRules _rules;
  std::unique_ptr<QMenu> _menu;
  std::unique_ptr<QMenu> _serverMenu;
  QList<tray::ServerItem> _shownServers;
  std::unique_ptr<QSystemTrayIcon> _tray;
  QAction* _connectAction = nullptr;
  QAction* _unblockAction = nullptr;
  QAction* _showAction = nullptr;
  QAction* _engineLogAction = nullptr;
  QAction* _quitAction = nullptr;
};

}  // namespace orvex

/*
 * Keeps a system tray icon, its menu and the desktop notifications in step with the VPN service,
 * the settings and the kill switch. Change signals lead to _refresh(), which takes a fresh menu
 * model and writes it into the existing actions. Event signals go through the notice rules to
 * _show(), which displays a notice and then emits it. Without a tray the constructor stops early,
 * so _tray stays null and the later paths test for that. The kill switch and the router are handed
 * over after construction and may be absent.
 */
#include "app/desktop_tray.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include <algorithm>

#include "billing/subscription_service.h"
#include "core/logging.h"
#include "l10n/app_strings.h"
#include "router/app_router.h"
#include "settings/settings_service.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/vpn_server.h"
#include "vpn/vpn_service.h"

namespace orvex {

namespace {

QImage logo() {
  QImage image(QStringLiteral(":/assets/logo-crystal-glow-512.png"));
  if (image.isNull()) return image;
  return image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Works on its own copy: scanLine() detaches the shared pixels, so the caller's coloured image
// stays as it was. The cast needs the 32-bit format that logo() converts to. The pixels are
// premultiplied, and a weighted mean of channels no larger than alpha is no larger than alpha
// either, so the result remains valid.
QImage greyed(QImage image) {
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int grey = qGray(line[x]);
      line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
    }
  }
  return image;
}

QImage faded(const QImage& image) {
  QImage result(image.size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, and painting at partial opacity would blend with
  // them.
  result.fill(Qt::transparent);
  QPainter painter(&result);
  painter.setOpacity(0.45);
  painter.drawImage(0, 0, image);
  return result;
}

}  // namespace

DesktopTray::DesktopTray(VpnService& vpn, SettingsService& settings, SubscriptionService* subscription, QWindow* window,
                         bool trayAvailable, QObject* parent)
    : QObject(parent), _vpn(vpn), _settings(settings), _subscription(subscription), _window(window) {
  // Leaves the menu, the actions and _tray null, installs no event filter and keeps Qt's quit on
  // the last closed window.
  if (!trayAvailable) return;

  _menu = std::make_unique<QMenu>();
  _connectAction = _menu->addAction(QString());
  _unblockAction = _menu->addAction(QString());
  _unblockAction->setVisible(false);
  _serverMenu = std::make_unique<QMenu>();
  _menu->addMenu(_serverMenu.get());
  _showAction = _menu->addAction(QString());
  _engineLogAction = _menu->addAction(QString());
  _menu->addSeparator();
  _quitAction = _menu->addAction(QString());
  connect(_connectAction, &QAction::triggered, &_vpn, &VpnService::toggleConnection);
  // _killSwitch is read at the click, not here, because setKillSwitch() runs after the
  // constructor.
  connect(_unblockAction, &QAction::triggered, this, [this] {
    if (_killSwitch) _killSwitch->release();
  });
  connect(_showAction, &QAction::triggered, this, &DesktopTray::showWindow);
  connect(_engineLogAction, &QAction::triggered, this, &DesktopTray::showEngineLog);
  connect(_quitAction, &QAction::triggered, this, &DesktopTray::quitRequested);

  _tray = std::make_unique<QSystemTrayIcon>();
  _tray->setContextMenu(_menu.get());
  // Other reasons, such as the context menu request, must not bring the window forward.
  connect(_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) showWindow();
  });

  connect(&_vpn, &VpnService::changed, this, &DesktopTray::_refresh);
  connect(&_vpn, &VpnService::selectorOptionsChanged, this, &DesktopTray::_refresh);
  connect(&_settings, &SettingsService::changed, this, &DesktopTray::_refresh);
  // The kill switch and retry states are read while the drop is being handled, so the text
  // describes that moment.
  connect(&_vpn, &VpnService::tunnelDropped, this, [this] {
    const bool blocked = _killSwitch && _killSwitch->holding();
    _show(_rules.tunnelDropped(_settings.notifications(), _settings.appLanguage(), blocked, _vpn.reconnecting()));
  });
  connect(&_vpn, &VpnService::reconnectGaveUp, this, [this](bool repeating) {
    _show(_rules.reconnectGaveUp(_settings.notifications(), _settings.appLanguage(), repeating));
  });
  if (subscription) connect(subscription, &SubscriptionService::changed, this, &DesktopTray::_checkPlan);

  // The window stays when it is closed; only Quit leaves.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  if (_window) _window->installEventFilter(this);
  // Fills in the icon and texts before the tray icon becomes visible, as QSystemTrayIcon needs an
  // icon to show.
  _refresh();
  _tray->show();
}

DesktopTray::~DesktopTray() {
  if (_window) _window->removeEventFilter(this);
}

QIcon DesktopTray::iconFor(int connectionState) {
  // Loaded and scaled on the first call, then reused, since _refresh() asks for an icon on each
  // notification.
  static const QImage colour = logo();
  switch (VpnConnectionState(connectionState)) {
    case VpnConnectionState::connected: return QIcon(QPixmap::fromImage(colour));
    case VpnConnectionState::connecting:
    case VpnConnectionState::disconnecting: return QIcon(QPixmap::fromImage(faded(colour)));
    case VpnConnectionState::disconnected: break;
  }
  return QIcon(QPixmap::fromImage(greyed(colour)));
}

tray::MenuModel DesktopTray::model() const {
  return tray::menuModel(_vpn, _settings.appLanguage(), _blocking());
}

QString DesktopTray::toolTip() const {
  return model().toolTip;
}

bool DesktopTray::_blocking() const {
  return _killSwitch && _killSwitch->blocking();
}

void DesktopTray::showWindow() {
  if (!_window) return;
  if (_window->visibility() == QWindow::Minimized)
    _window->showNormal();
  else
    _window->show();
  // A window that is already visible may lie behind others, so it is also raised and asked to take
  // focus.
  _window->raise();
  _window->requestActivate();
}

void DesktopTray::setRouter(AppRouter* router) {
  _router = router;
}

void DesktopTray::showEngineLog() {
  showWindow();
  // Pushed over whatever was shown, so back returns there: the page has no tab bar of its own.
  const QString page = QStringLiteral("/engine-log");
  // Choosing the entry again while the page is open adds no second copy, so one step back still
  // leaves it. Without a router just the window is shown.
  if (_router && _router->location() != page) _router->push(page);
}

// Ignoring the event and returning true keeps the close from reaching the window, which is hidden
// instead. Other events pass through untouched.
bool DesktopTray::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _window && event->type() == QEvent::Close && _tray) {
    event->ignore();
    _window->hide();
    _show(_rules.windowClosedToTray(_settings.appLanguage()));
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void DesktopTray::_refresh() {
  // setKillSwitch() calls this without a tray too, when the actions below are null.
  if (!_tray) return;
  const AppLanguage language = _settings.appLanguage();
  const tray::MenuModel shown = model();
  _tray->setIcon(iconFor(int(_vpn.status().state)));
  _tray->setToolTip(shown.toolTip);
  _connectAction->setText(shown.connectText);
  _connectAction->setEnabled(shown.connectEnabled);
  _unblockAction->setText(appStringsText(language, QStringLiteral("killswitch.unblock")));
  _unblockAction->setVisible(_blocking());
  _serverMenu->setTitle(appStringsText(language, QStringLiteral("server.title")));
  _serverMenu->setEnabled(shown.serversEnabled);
  // The service notifies every second while connected: the entries are made again only when they change.
  if (shown.servers != _shownServers) _rebuildServers(shown.servers);
  _showAction->setText(appStringsText(language, QStringLiteral("tray.show")));
  _engineLogAction->setText(appStringsText(language, QStringLiteral("tray.engineLog")));
  _quitAction->setText(appStringsText(language, QStringLiteral("tray.quit")));
}

void DesktopTray::_rebuildServers(const QList<tray::ServerItem>& items) {
  // Compares tags in order and ignores text and check marks: a new label or choice keeps the
  // actions, while an added, removed or moved group makes them again. The size test must come
  // first, because std::equal reads as many elements from _shownServers as `items` has.
  const bool sameGroups =
      items.size() == _shownServers.size() &&
      std::equal(items.begin(), items.end(), _shownServers.begin(),
                 [](const tray::ServerItem& a, const tray::ServerItem& b) { return a.entry.tag == b.entry.tag; });
  // Stored after the comparison above, which would otherwise compare the list with itself.
  _shownServers = items;
  if (sameGroups) {
    // In place: an entry may be the one whose click is being handled right now.
    const QList<QAction*> actions = _serverMenu->actions();
    for (qsizetype i = 0; i < items.size() && i < actions.size(); ++i) {
      actions[i]->setText(items[i].text);
      actions[i]->setChecked(items[i].checked);
    }
    return;
  }
  // Deletes the menu's own actions and, with them, their connections.
  _serverMenu->clear();
  for (const tray::ServerItem& item : items) {
    QAction* action = _serverMenu->addAction(item.text);
    action->setCheckable(true);
    action->setChecked(item.checked);
    action->setData(item.entry.tag);
    // Captured by value, since `item` refers to a list that may be gone by the time of the click.
    const QString tag = item.entry.tag;
    connect(action, &QAction::triggered, this, [this, tag] {
      tray::chooseServer(_vpn, tag);
      // A checkable entry unchecks itself on a second click; the model says what is chosen. The
      // groups are the same, so the entries are updated in place, this one included.
      _rebuildServers(model().servers);
    });
  }
}

void DesktopTray::_checkPlan() {
  if (!_subscription) return;
  // Runs on each subscription change; the rules object limits how often that leads to a notice.
  _show(_rules.planChecked(_settings.notifications(), _subscription->expiresAt(), QDateTime::currentDateTime(),
                           _settings.appLanguage()));
}

void DesktopTray::setKillSwitch(KillSwitch* killSwitch) {
  // Drops the previous switch's link so that it no longer triggers refreshes. Passing null
  // detaches it and hides "Unblock" through the refresh below.
  if (_killSwitch) disconnect(_killSwitch, nullptr, this, nullptr);
  _killSwitch = killSwitch;
  if (_killSwitch) connect(_killSwitch, &KillSwitch::changed, this, &DesktopTray::_refresh);
  _refresh();
}

// noticeShown is emitted just for notices handed to the tray, so nothing is reported when the
// rules return none or no tray exists.
void DesktopTray::_show(const std::optional<DesktopNotice>& notice) {
  if (!notice || !_tray) return;
  _tray->showMessage(notice->title, notice->message, iconFor(int(_vpn.status().state)));
  Q_EMIT noticeShown(*notice);
}

}  // namespace orvex

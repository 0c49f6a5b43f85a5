#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>

#include "app/app_services.h"

class QQmlApplicationEngine;
class QQuickWindow;

namespace orvex {

class AppLifecycleSource;
class AuthService;
class SettingsService;
class SubscriptionServiceInterface;
class VpnService;
class VpnServiceInterface;
class VuzevAvoAppState;
class SystemResumeWatch;

// The root of the user interface: owns the services for the life of the process, publishes them
// to QML, runs the root state and loads the root window.
class VuzevAvoApp : public QObject {
  Q_OBJECT

 public:
  // The VPN service is built by the entry point, outside the holder; the root owns it from here on.
  VuzevAvoApp(AppServices services, std::unique_ptr<VpnService> vpn, QObject* parent = nullptr);
  ~VuzevAvoApp() override;

  // Loads the root window hidden (before run): the client was started at sign-in and lives in the tray.
  void setStartHidden(bool hidden) { _startHidden = hidden; }
  // Loads the root window; false when QML could not be loaded.
  bool run(const QUrl& rootQml = QUrl(QStringLiteral("qrc:/qt/qml/Orvex/ui/shell/Main.qml")));

  QQmlApplicationEngine& engine() { return *_engine; }
  QQuickWindow* window() const;
  VuzevAvoAppState& state() { return *_state; }
  // Tells of wakes and network changes once run() has started it.
  SystemResumeWatch* resumeWatch() const { return _resume.get(); }

 private:
  AppServices _services;
  std::unique_ptr<VpnService> _vpnService;
  AuthService* _auth = nullptr;
  VpnServiceInterface* _vpn = nullptr;
  SubscriptionServiceInterface* _subscription = nullptr;
  std::unique_ptr<VuzevAvoAppState> _state;
  std::unique_ptr<AppLifecycleSource> _lifecycle;
  std::unique_ptr<SystemResumeWatch> _resume;
  bool _resumeStarted = false;
  std::unique_ptr<QQmlApplicationEngine> _engine;
  bool _startHidden = false;
};

}  // namespace orvex

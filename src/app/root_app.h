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
class VpnServiceInterface;
class VuzevAvoAppState;

// The root of the user interface: owns the services for the life of the process, publishes them
// to QML, runs the root state and loads the root window.
class VuzevAvoApp : public QObject {
  Q_OBJECT

 public:
  VuzevAvoApp(AppServices services, QObject* parent = nullptr);
  ~VuzevAvoApp() override;

  // Loads the root window; false when QML could not be loaded.
  bool run(const QUrl& rootQml = QUrl(QStringLiteral("qrc:/qt/qml/Orvex/ui/shell/Main.qml")));

  QQmlApplicationEngine& engine() { return *_engine; }
  QQuickWindow* window() const;
  VuzevAvoAppState& state() { return *_state; }

 private:
  AppServices _services;
  AuthService* _auth = nullptr;
  VpnServiceInterface* _vpn = nullptr;
  SubscriptionServiceInterface* _subscription = nullptr;
  std::unique_ptr<VuzevAvoAppState> _state;
  std::unique_ptr<AppLifecycleSource> _lifecycle;
  std::unique_ptr<QQmlApplicationEngine> _engine;
};

}  // namespace orvex

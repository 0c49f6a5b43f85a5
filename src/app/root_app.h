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
class VuzevAvoAppState;

// The root of the user interface: owns the services for the life of the process, publishes them
// to its QML engine, runs the root state and loads the root window.
class VuzevAvoApp : public QObject {
  Q_OBJECT

 public:
  VuzevAvoApp(AppServices services, QObject* parent = nullptr);
  ~VuzevAvoApp() override;

  // Loads the root window hidden (before run): the client was started at sign-in and lives in the tray.
  void setStartHidden(bool hidden) { _startHidden = hidden; }
  // Loads the root window; false when QML could not be loaded.
  bool run(const QUrl& rootQml = QUrl(QStringLiteral("qrc:/qt/qml/Orvex/ui/shell/Main.qml")));

  QQmlApplicationEngine& engine() { return *_engine; }
  QQuickWindow* window() const;
  VuzevAvoAppState& state() { return *_state; }
  const AppServices& services() const { return _services; }

 private:
  AppServices _services;
  std::unique_ptr<VuzevAvoAppState> _state;
  std::unique_ptr<AppLifecycleSource> _lifecycle;
  bool _resumeStarted = false;
  std::unique_ptr<QQmlApplicationEngine> _engine;
  bool _startHidden = false;
};

}  // namespace orvex

#pragma once

#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace orvex {

class SettingsService;

// The four options that shape the tunnel.
enum class ConnectionOption { autoConnect, killSwitch, dpiDirect, adsBlock };

// "autoConnect", "killSwitch", "dpiDirect", "adsBlock"; none for any other name.
std::optional<ConnectionOption> connectionOptionFromName(const QString& name);

// The settings screen's changes of the connection options: the new value is stored first, so
// that the VPN service reads it when it re-applies the options right after.
class SettingsActions : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using Reapply = std::function<QCoro::Task<>()>;

  // Not default-constructible, so that QML builds it through create().
  explicit SettingsActions(SettingsService* settings, Reapply reapply = {}, QObject* parent = nullptr);
  // With the settings and the VPN service published to the engine.
  static SettingsActions* create(QQmlEngine* engine, QJSEngine*);

  // Stores `value` for the option `name` and then re-applies the connection options; returns at
  // once. An unknown name changes nothing.
  Q_INVOKABLE void setConnectionOption(const QString& name, bool value);
  QCoro::Task<> applyConnectionOption(ConnectionOption option, bool value);

 private:
  SettingsService* _settingsService() const;
  QCoro::Task<> _reapply();

  SettingsService* _settings = nullptr;
  Reapply _reapplyOptions;
};

}  // namespace orvex

/*
 * Lets QML use five C++ service classes as singletons without registration macros in the classes
 * themselves: a small gadget per service ties the foreign type to its QML name. The QML engine
 * calls create() when it first needs that singleton. create() constructs nothing and only hands
 * back the instance published for that type, so the services must be published to the engine
 * before it loads any QML that uses them.
 */
#pragma once

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <QJSEngine>
#include <QObject>

#include "auth/auth_service.h"
#include "core/qml_registry.h"
#include "settings/settings_service.h"
#include "settings/start_at_login_setting.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/vpn_service.h"

class QQmlEngine;

namespace orvex {

// The long-lived services as singletons of the Orvex module: each create() returns what the
// composition root published to the engine (QmlServices).
struct SettingsServiceForeign {
  Q_GADGET
  QML_FOREIGN(orvex::SettingsService)
  QML_NAMED_ELEMENT(SettingsService)
  QML_SINGLETON
 public:
  // The unnamed QJSEngine parameter is there because QML looks for a factory with exactly this
  // signature; the lookup needs only the QQmlEngine.
  static SettingsService* create(QQmlEngine* engine, QJSEngine*) {
    return QmlServices::singleton<SettingsService>(engine);
  }
};

struct AuthServiceForeign {
  Q_GADGET
  QML_FOREIGN(orvex::AuthService)
  QML_NAMED_ELEMENT(AuthService)
  QML_SINGLETON
 public:
  static AuthService* create(QQmlEngine* engine, QJSEngine*) { return QmlServices::singleton<AuthService>(engine); }
};

struct VpnServiceForeign {
  Q_GADGET
  QML_FOREIGN(orvex::VpnService)
  QML_NAMED_ELEMENT(VpnService)
  QML_SINGLETON
 public:
  static VpnService* create(QQmlEngine* engine, QJSEngine*) { return QmlServices::singleton<VpnService>(engine); }
};

struct KillSwitchForeign {
  Q_GADGET
  QML_FOREIGN(orvex::KillSwitch)
  QML_NAMED_ELEMENT(KillSwitch)
  QML_SINGLETON
 public:
  static KillSwitch* create(QQmlEngine* engine, QJSEngine*) { return QmlServices::singleton<KillSwitch>(engine); }
};

struct StartAtLoginForeign {
  Q_GADGET
  QML_FOREIGN(orvex::StartAtLoginSetting)
  QML_NAMED_ELEMENT(StartAtLogin)
  QML_SINGLETON
 public:
  static StartAtLoginSetting* create(QQmlEngine* engine, QJSEngine*) {
    return QmlServices::singleton<StartAtLoginSetting>(engine);
  }
};

}  // namespace orvex

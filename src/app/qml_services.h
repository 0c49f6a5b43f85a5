#pragma once

#include <QJSEngine>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQml/qqml.h>

#include "auth/auth_service.h"
#include "core/qml_registry.h"
#include "settings/settings_service.h"
#include "settings/start_at_login_setting.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/vpn_service.h"

class QQmlEngine;

namespace orvex {


struct SettingsServiceForeign {
  Q_GADGET
  QML_FOREIGN(orvex::SettingsService)
  QML_NAMED_ELEMENT(SettingsService)
  QML_SINGLETON
 public:
  static SettingsService* create(QQmlEngine*, QJSEngine* engine) {
    return detail::publishToQml(QmlInstance<SettingsService>::current.data(), engine);
  }
};

struct AuthServiceForeign {
  Q_GADGET
  QML_FOREIGN(orvex::AuthService)
  QML_NAMED_ELEMENT(AuthService)
  QML_SINGLETON
 public:
  static AuthService* create(QQmlEngine*, QJSEngine* engine) {
    return detail::publishToQml(QmlInstance<AuthService>::current.data(), engine);
  }
};

struct VpnServiceForeign {
  Q_GADGET
  QML_FOREIGN(orvex::VpnService)
  QML_NAMED_ELEMENT(VpnService)
  QML_SINGLETON
 public:
  static VpnService* create(QQmlEngine*, QJSEngine* engine) {
    return detail::publishToQml(QmlInstance<VpnService>::current.data(), engine);
  }
};

struct KillSwitchForeign {
  Q_GADGET
  QML_FOREIGN(orvex::KillSwitch)
  QML_NAMED_ELEMENT(KillSwitch)
  QML_SINGLETON
 public:
  static KillSwitch* create(QQmlEngine*, QJSEngine* engine) {
    return detail::publishToQml(QmlInstance<KillSwitch>::current.data(), engine);
  }
};

struct StartAtLoginForeign {
  Q_GADGET
  QML_FOREIGN(orvex::StartAtLoginSetting)
  QML_NAMED_ELEMENT(StartAtLogin)
  QML_SINGLETON
 public:
  static StartAtLoginSetting* create(QQmlEngine*, QJSEngine* engine) {
    return detail::publishToQml(QmlInstance<StartAtLoginSetting>::current.data(), engine);
  }
};

}  // namespace orvex

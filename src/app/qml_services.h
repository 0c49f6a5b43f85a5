#pragma once

#include <QJSEngine>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQml/qqml.h>

#include "auth/auth_service.h"
#include "settings/settings_service.h"
#include "vpn/vpn_service.h"

class QQmlEngine;

namespace orvex {

// The instances QML sees as singletons. The root sets them before loading QML; tests set fakes.
struct QmlServices {
  static inline QPointer<SettingsService> settings;
  static inline QPointer<AuthService> auth;
  static inline QPointer<VpnService> vpn;
};

namespace detail {
template <typename T>
T* publishToQml(T* instance, QJSEngine* engine) {
  Q_ASSERT_X(instance, "QmlServices", "service published to QML before it was built");
  // The root owns the services; the QML engine must never delete them.
  if (instance) QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
  (void)engine;
  return instance;
}
}  // namespace detail

struct SettingsServiceForeign {
  Q_GADGET
  QML_FOREIGN(orvex::SettingsService)
  QML_NAMED_ELEMENT(SettingsService)
  QML_SINGLETON
 public:
  static SettingsService* create(QQmlEngine*, QJSEngine* engine) {
    return detail::publishToQml(QmlServices::settings.data(), engine);
  }
};

struct AuthServiceForeign {
  Q_GADGET
  QML_FOREIGN(orvex::AuthService)
  QML_NAMED_ELEMENT(AuthService)
  QML_SINGLETON
 public:
  static AuthService* create(QQmlEngine*, QJSEngine* engine) {
    return detail::publishToQml(QmlServices::auth.data(), engine);
  }
};

struct VpnServiceForeign {
  Q_GADGET
  QML_FOREIGN(orvex::VpnService)
  QML_NAMED_ELEMENT(VpnService)
  QML_SINGLETON
 public:
  static VpnService* create(QQmlEngine*, QJSEngine* engine) {
    return detail::publishToQml(QmlServices::vpn.data(), engine);
  }
};

}  // namespace orvex

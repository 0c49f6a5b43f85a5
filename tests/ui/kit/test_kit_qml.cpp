/*
 * Starts the Qt Quick tests of the kit with the services their QML needs. `applicationAvailable`
 * builds the preferences store and the settings service on top of it; `qmlEngineAvailable` then
 * publishes that service and the signed-in session to the engine it is given.
 */
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

#include "app/qml_services.h"
#include "auth/auth_service.h"
#include "platform/preferences_store.h"
#include "settings/settings_service.h"

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

// A signed-in session, so the router opens the tab shell.
class SignedInAuth : public orvex::AuthService {
 public:
  orvex::AuthStatus status() const override { return orvex::AuthStatus::signedIn; }
  bool signingIn() const override { return false; }
  const std::optional<orvex::AppUser>& currentUser() const override { return _user; }
  QCoro::Task<> restoreSession() override { co_return; }
  QCoro::Task<> refreshProfile() override { co_return; }
  QCoro::Task<> signOut() override { co_return; }

 private:
  // Stays empty, so QML sees a signed-in status together with no current user.
  std::optional<orvex::AppUser> _user;
};

// Publishes a settings service over a throw-away preferences file and a signed-in session, as
// the root would.
class Setup : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  void applicationAvailable() {
    _prefs = std::make_unique<orvex::PreferencesStore>(_dir.filePath("prefs.ini"));
    _settings = std::make_unique<orvex::SettingsService>(*_prefs, [] { return QStringLiteral("en"); });
  }
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    orvex::QmlServices services;
    services.publish<orvex::SettingsService>(_settings.get());
    services.publish<orvex::AuthService>(&_auth);
    services.attachTo(*engine);
  }

 private:
  // Declared before the store and the service, so it is destroyed after them and the preferences
  // file's directory outlives both.
  QTemporaryDir _dir;
  std::unique_ptr<orvex::PreferencesStore> _prefs;
  std::unique_ptr<orvex::SettingsService> _settings;
  SignedInAuth _auth;
};

QUICK_TEST_MAIN_WITH_SETUP(test_kit_qml, Setup)
#include "test_kit_qml.moc"

#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

#include "app/qml_services.h"
#include "platform/preferences_store.h"
#include "settings/settings_service.h"

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

// Publishes a settings service over a throw-away preferences file, as the root would.
class Setup : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  void applicationAvailable() {
    _prefs = std::make_unique<orvex::PreferencesStore>(_dir.filePath("prefs.ini"));
    _settings = std::make_unique<orvex::SettingsService>(*_prefs, [] { return QStringLiteral("en"); });
    orvex::QmlServices::settings = _settings.get();
  }
  void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }

 private:
  QTemporaryDir _dir;
  std::unique_ptr<orvex::PreferencesStore> _prefs;
  std::unique_ptr<orvex::SettingsService> _settings;
};

QUICK_TEST_MAIN_WITH_SETUP(test_kit_qml, Setup)
#include "test_kit_qml.moc"

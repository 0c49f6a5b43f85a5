/*
 * Runs a small QML object against the real settings service to check that its texts follow the app
 * language. start() builds store, settings, engine and probe in that order, and cleanup() takes
 * them down in reverse after each test. A language change made through the settings must reach the
 * probe's bindings without the probe being created again.
 */
#include <QtQml/qqmlextensionplugin.h>
#include <QCoro/QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtPlugin>
#include <QtTest>

#include <memory>

#include "app/qml_services.h"
#include "platform/preferences_store.h"
#include "settings/settings_service.h"

// The QML module is linked in statically; this reference pulls in its plugin so that the engine
// can resolve the import.
Q_IMPORT_QML_PLUGIN(OrvexPlugin)

using namespace orvex;

namespace {

// Bindings the screens would write: each re-evaluates only if the language reaches QML.
const QByteArray kProbe = R"(
import QtQuick
import Orvex
import Orvex.Kit

QtObject {
    property string language: L10n.language
    property string state: Tr.t("home.connected")
    property string range: Tr.t("sub.notice.topUpRange", [150, 25000])
    property string months: Tr.plural(21, "sub.month")
    property string devices: Tr.plural(3, "sub.device")
    property string negative: Tr.plural(-22, "sub.month")
    property string missing: Tr.t("no.such.key")
    function direct(key) { return L10n.text(key) }
}
)";

}  // namespace

class TestL10nBridge : public QObject {
  Q_OBJECT

 private:
  // One directory serves the whole run, so tests are kept apart by the file names that start()
  // chooses.
  QTemporaryDir _dir;
  std::unique_ptr<PreferencesStore> _store;
  std::unique_ptr<SettingsService> _settings;
  std::unique_ptr<QQmlEngine> _engine;
  std::unique_ptr<QObject> _probe;

  // The language becomes part of the file name. The tests pass en_GB, ru_RU and en, so each starts
  // with its own file and no stored choice.
  void start(const QString& deviceLanguage) {
    _store = std::make_unique<PreferencesStore>(_dir.filePath(QStringLiteral("prefs-%1.ini").arg(deviceLanguage)));
    _settings = std::make_unique<SettingsService>(*_store, [deviceLanguage] { return deviceLanguage; });
    _engine = std::make_unique<QQmlEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Has to come before create(), because the probe's bindings already need the settings while it
    // is being created.
    QmlServices().publish<SettingsService>(_settings.get()).attachTo(*_engine);
    QQmlComponent component(_engine.get());
    component.setData(kProbe, QUrl(QStringLiteral("qrc:/probe/Probe.qml")));
    _probe.reset(component.create());
    QVERIFY2(_probe, qPrintable(component.errorString()));
  }

  QString read(const char* property) const { return _probe->property(property).toString(); }

 private Q_SLOTS:
  // Users go before what they use: the probe needs the engine, the engine was given a pointer to
  // the settings, and the settings were built on the store.
  void cleanup() {
    _probe.reset();
    _engine.reset();
    _settings.reset();
    _store.reset();
  }

  void followsTheLanguageSwitch() {
    start(QStringLiteral("en_GB"));
    QCOMPARE(read("language"), QStringLiteral("en"));
    QCOMPARE(read("state"), QStringLiteral("Connected"));
    QCOMPARE(read("range"), QStringLiteral("Amount must be 150–25000 ₽."));
    QCOMPARE(read("months"), QStringLiteral("month"));
    QCOMPARE(read("missing"), QStringLiteral("no.such.key"));

    // waitFor() runs the event loop until the task is done, so the reads below see the new
    // language.
    QCoro::waitFor(_settings->setAppLanguage(AppLanguage::ru));
    QCOMPARE(read("language"), QStringLiteral("ru"));
    QCOMPARE(read("state"), QStringLiteral("Подключено"));
    QCOMPARE(read("range"), QStringLiteral("Сумма должна быть от 150 до 25000 ₽."));
    QCOMPARE(read("months"), QStringLiteral("месяц"));
    QCOMPARE(read("devices"), QStringLiteral("устройства"));
    // The probe asks for -22: the sign is ignored and the last digit 2 selects .few.
    QCOMPARE(read("negative"), QStringLiteral("месяца"));

    QVariant direct;
    // An untyped QML function takes and returns QVariant, so the argument and the result must be
    // passed as that type.
    QVERIFY(QMetaObject::invokeMethod(_probe.get(), "direct", Q_RETURN_ARG(QVariant, direct),
                                      Q_ARG(QVariant, QVariant(QStringLiteral("home.disconnected")))));
    QCOMPARE(direct.toString(), QStringLiteral("Не подключено"));
  }

  void startsInTheStoredOrDeviceLanguage() {
    // Nothing is stored yet, so the device language decides, and ru_RU is reduced to "ru".
    start(QStringLiteral("ru_RU"));
    QCOMPARE(read("language"), QStringLiteral("ru"));
    QCOMPARE(read("state"), QStringLiteral("Подключено"));

    QCoro::waitFor(_settings->setAppLanguage(AppLanguage::en));
    QCOMPARE(read("state"), QStringLiteral("Connected"));
  }

  void otherSettingsDoNotRedraw() {
    start(QStringLiteral("en"));
    // The singleton is known here only as a QObject, so the signal is named by its text; isValid()
    // then catches a wrong name.
    QSignalSpy redraws(_engine->singletonInstance<QObject*>(qmlTypeId("Orvex", 1, 0, "L10n")),
                       SIGNAL(languageChanged()));
    QVERIFY(redraws.isValid());
    QCoro::waitFor(_settings->setKillSwitch(true));
    // English is already in use, so setting it again must not emit the signal. The later switch to
    // Russian must emit it exactly once.
    QCoro::waitFor(_settings->setAppLanguage(AppLanguage::en));
    QCOMPARE(redraws.count(), 0);
    QCoro::waitFor(_settings->setAppLanguage(AppLanguage::ru));
    QCOMPARE(redraws.count(), 1);
  }
};

QTEST_MAIN(TestL10nBridge)
#include "tst_l10n_bridge.moc"

/*
 * Checks that QML code gets its services and values from the engine it runs in. A Side holds one
 * engine's preferences, settings and auth fake; engineFor publishes them through QmlServices, and
 * probe builds a small QML object whose properties C++ reads back. Two such engines run side by
 * side to show that nothing leaks between them. The other tests cover ownership: services stay the
 * caller's, while values are copied.
 */
#include <QtQml/qqmlextensionplugin.h>
#include <QCoro/QCoroQml>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtPlugin>
#include <QtTest>

#include <memory>

#include "app/qml_services.h"
#include "core/qml_registry.h"
#include "platform/preferences_store.h"
#include "settings/settings_service.h"
#include "support/await.h"
#include "support/signed_in_auth.h"

// A statically linked QML plugin has to be named in the executable, or the import of Orvex in the
// probe finds no module.
Q_IMPORT_QML_PLUGIN(OrvexPlugin)

using namespace orvex;

namespace {

// The first three properties are bindings to what the module offers by name; the last has QML
// create an object itself, which must also find the services of its engine.
const QByteArray kProbe = R"(
import QtQml
import Orvex

QtObject {
    property bool adsBlock: SettingsService.adsBlockEnabled
    property string language: L10n.language
    property string versionLine: ProfileLogic.versionLine
    property var actions: AccountActions {}
}
)";

// One engine's worth of services, over preferences of its own.
struct Side {
  Side(const QString& folder, bool adsBlock, const QString& language) {
    // The settings hold on to the store, so it is created first and, being declared first,
    // destroyed last.
    store = std::make_unique<PreferencesStore>(folder + QStringLiteral("/prefs.ini"));
    settings = std::make_unique<SettingsService>(*store, [language] { return language; });
    test::runTask(settings->setAdsBlockEnabled(adsBlock));
  }
  std::unique_ptr<PreferencesStore> store;
  std::unique_ptr<SettingsService> settings;
  test::SignedInAuth auth;
};

}  // namespace

// What QML sees comes from the services handed to its own engine, never from another's.
class TstQmlServices : public QObject {
  Q_OBJECT

  static std::unique_ptr<QQmlEngine> engineFor(Side& side, const QString& versionLine) {
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The builder is a temporary that is gone after this statement; what was published stays
    // reachable through the engine.
    QmlServices()
        .publish<SettingsService>(side.settings.get())
        .publish<AuthService>(&side.auth)
        .provide(VersionLine{versionLine})
        .attachTo(*engine);
    return engine;
  }

  static std::unique_ptr<QObject> probe(QQmlEngine& engine) {
    QQmlComponent component(&engine);
    component.setData(kProbe, QUrl(QStringLiteral("qrc:/probe/Probe.qml")));
    std::unique_ptr<QObject> object(component.create());
    // A failed creation yields null, and the component's errors are printed so that the failing
    // test shows the cause.
    if (!object) qWarning() << component.errors();
    return object;
  }

 private Q_SLOTS:
  // Runs once before the first test, so the QCoro types are known before an engine loads the
  // probe.
  void initTestCase() { QCoro::Qml::registerTypes(); }

  void twoEnginesSeeTheirOwnServices() {
    QTemporaryDir first, second;
    Side a(first.path(), true, QStringLiteral("ru_RU"));
    Side b(second.path(), false, QStringLiteral("en_GB"));
    QCOMPARE(a.settings->adsBlockEnabled(), true);
    auto engineA = engineFor(a, QStringLiteral("OrvexProxy · v1.0.0 (1)"));
    auto engineB = engineFor(b, QStringLiteral("OrvexProxy · v2.0.0 (2)"));
    auto probeA = probe(*engineA);
    auto probeB = probe(*engineB);
    QVERIFY(probeA && probeB);
    QCOMPARE(probeA->property("adsBlock").toBool(), true);
    QCOMPARE(probeB->property("adsBlock").toBool(), false);
    // The locale ru_RU is reduced to its language part, ru.
    QCOMPARE(probeA->property("language").toString(), QStringLiteral("ru"));
    QCOMPARE(probeB->property("language").toString(), QStringLiteral("en"));
    QCOMPARE(probeA->property("versionLine").toString(), QStringLiteral("OrvexProxy · v1.0.0 (1)"));
    QCOMPARE(probeB->property("versionLine").toString(), QStringLiteral("OrvexProxy · v2.0.0 (2)"));

    // A type QML creates takes its engine's auth service: the sign-out reaches B's alone.
    auto* actions = probeB->property("actions").value<QObject*>();
    QVERIFY(actions);
    QVERIFY(QMetaObject::invokeMethod(actions, "signOut"));
    // Retries while the event loop turns, as the sign-out may end after invokeMethod has returned.
    QTRY_COMPARE(b.auth.signOutCalls, 1);
    QCOMPARE(a.auth.signOutCalls, 0);
  }

  void theEngineNeverDeletesAService() {
    QTemporaryDir folder;
    Side side(folder.path(), false, QStringLiteral("en"));
    // A QPointer turns null when its object is deleted. It therefore tells whether garbage
    // collection or the engine's destruction took the service along.
    QPointer<SettingsService> settings = side.settings.get();
    {
      auto engine = engineFor(side, QString());
      auto object = probe(*engine);
      QVERIFY(object);
      engine->collectGarbage();
    }
    QVERIFY(settings);
  }

  void servicesAreHeldWeaklyAndValuesByCopy() {
    auto auth = std::make_unique<test::SignedInAuth>();
    QmlServices services;
    services.publish<AuthService>(auth.get()).provide(VersionLine{QStringLiteral("line")});
    QCOMPARE(services.service<AuthService>(), auth.get());
    QVERIFY(!services.service<SettingsService>());
    QVERIFY(!services.value<QString>());
    // Destroying the service makes the lookup return null instead of a dangling pointer, while the
    // published text survives as a copy.
    auth.reset();
    QVERIFY(!services.service<AuthService>());
    QCOMPARE(services.value<VersionLine>()->text, QStringLiteral("line"));

    // A second hand-over replaces the first.
    QQmlEngine engine;
    QmlServices().provide(VersionLine{QStringLiteral("first")}).attachTo(engine);
    QmlServices().provide(VersionLine{QStringLiteral("second")}).attachTo(engine);
    QCOMPARE(QmlServices::of(&engine)->value<VersionLine>()->text, QStringLiteral("second"));
    QQmlEngine bare;
    // An engine that was never given services yields null, so callers have to check.
    QVERIFY(!QmlServices::of(&bare));
  }
};

QTEST_MAIN(TstQmlServices)
#include "tst_qml_services.moc"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

#include <memory>

#include "harness.h"

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

// Every test file gets its own engine and with it fresh services (see ScreensHarness).
class Setup : public QObject {
  Q_OBJECT
 public Q_SLOTS:
  void qmlEngineAvailable(QQmlEngine* engine) {
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    _harness.reset();  // the old one unpublishes its services first
    _harness = std::make_unique<orvex::test::ScreensHarness>();
    _harness->latencies = {{QStringLiteral("Быстрый"), 42}, {QStringLiteral("Стелс § 2"), 150}};
    _harness->publishTo(*engine);
    engine->rootContext()->setContextProperty(QStringLiteral("harness"), _harness.get());
  }

 private:
  std::unique_ptr<orvex::test::ScreensHarness> _harness;
};

QUICK_TEST_MAIN_WITH_SETUP(test_screens_login_servers, Setup)
#include "test_screens_login_servers.moc"

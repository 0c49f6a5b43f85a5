#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTest>

// Every control of the client is restyled, which only the Basic style fully allows: without the
// setting shipped in the resources, Windows would pick its native style and Linux Fusion.
class ControlsStyleTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void controlsUseTheBasicStyle() {
    qunsetenv("QT_QUICK_CONTROLS_STYLE");
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick.Controls\nButton {}\n", QUrl::fromLocalFile(QStringLiteral("style.qml")));
    std::unique_ptr<QObject> button(component.create());
    QVERIFY2(button, qPrintable(component.errorString()));
    QCOMPARE(QQuickStyle::name(), QStringLiteral("Basic"));
  }
};

QTEST_MAIN(ControlsStyleTest)
#include "controls_style_test.moc"

#include <QFontInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTest>

#include "ui/font_loader.h"

// The look every platform must share: the controls restyled by the client (which only the Basic
// style fully allows; without the setting in the resources Windows picks its native style and Linux
// Fusion), and the theme's running text where a text names no family.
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

  void textWithoutAFamilyIsTheThemesRunningText() {
    QVERIFY(orvex::loadAppFonts().contains(QStringLiteral("Inter")));
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nText { text: \"x\"; font.weight: Font.DemiBold }\n",
                      QUrl::fromLocalFile(QStringLiteral("text.qml")));
    std::unique_ptr<QObject> text(component.create());
    QVERIFY2(text, qPrintable(component.errorString()));
    // What is drawn, not only what is asked for: the family must resolve to the shipped font.
    QCOMPARE(QFontInfo(text->property("font").value<QFont>()).family(), QStringLiteral("Inter"));
  }
};

QTEST_MAIN(ControlsStyleTest)
#include "controls_style_test.moc"

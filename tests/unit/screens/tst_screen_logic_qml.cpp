/*
 * Loads a small QML item whose properties call the screen rules with JS values, then reads the
 * results back from C++. This covers what direct C++ calls would miss: type registration, the
 * conversion of null, undefined, arrays and dates, and the update of bindings. The settings have
 * to be published and attached to the engine before the item is created, because its bindings are
 * evaluated during creation.
 */
#include <QtQml/qqmlextensionplugin.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtPlugin>
#include <QtTest>

#include <memory>

#include "core/qml_registry.h"
#include "settings/settings_service.h"
#include "support/await.h"
#include "support/vpn_test_support.h"

// Pulls in the statically linked QML module; without a reference like this the linker may drop the
// plugin and the probe's imports would fail.
Q_IMPORT_QML_PLUGIN(OrvexPlugin)

namespace {

// What the screens' QML will write: JS values (null, undefined, numbers, arrays, dates) must reach
// the rules with the meaning the screens give them.
const QByteArray kProbe = R"(
import QtQuick
import Orvex
import Orvex.Kit

Item {
    LoginController { id: login }
    ServersMeasurement { id: measurement }

    readonly property var entries: [
        { tag: "auto", name: "Auto", isAuto: true },
        { tag: "fast", name: "Fast", isAuto: false, selectorTag: "Быстрый" },
        { tag: "mobile", name: "Mobile", isAuto: false, selectorTag: "" }
    ]
    readonly property var user: ({ displayName: "Ann", isActive: true, planName: "Gold", daysLeft: 0,
                                   trafficUsedGb: 30, trafficLimitGb: 50, devicesUsed: 1, devicesLimit: 5,
                                   email: undefined })
    readonly property var subscription: ({ planName: null, trafficUsedGb: null, trafficLimitGb: 100,
                                           autoRenew: true, balanceRub: 2500, dailyPriceRub: 12 })

    property string session: HomeLogic.sessionTime(360000)
    property string resendLabel: login.resendLabel
    property bool resendEnabled: login.resendEnabled
    property string primaryLabel: Tr.t(login.primaryLabelKey)
    property string usageText: HomeLogic.usage(subscription, user).text
    property string usagePercent: HomeLogic.usage(subscription, user).percentText
    property string noExpiry: HomeLogic.expiryLabel(null)
    property string expiry: HomeLogic.expiryLabel(new Date(Date.UTC(2026, 2, 6, 22, 30)))
    property string statusText: {
        const label = HomeLogic.statusLabel(2, true, "Stealth")
        return Tr.t(label.key, label.args)
    }
    property color statusColor: HomeLogic.statusLabel(2, false, "").color
    property string slideTitle: HomeLogic.planSlide(null, undefined, user, "en").title
    property string cover: HomeLogic.manageRows(HomeLogic.planSlide(null, null, user, "en"), subscription, user, "en").balanceCover
    property string restore: HomeLogic.restoreSelectionTarget(true, "mobile", "auto", ["auto", "fast", "mobile"])
    property color pingColor: ServerLogic.latencyColor(90)
    property int bars: ServerLogic.litBars(220)
    property string visibleTags: ServerLogic.visibleEntries(entries, false).map(e => e.tag).join(",")
    property string selected: ServerLogic.selectedKey(entries, false, true, "Быстрый", "auto")
    property string action: ServerLogic.selectionAction(entries[2])
    property int sheetLatency: ServerLogic.sheetRowLatency(true, null, 44)
    property int rowLatency: measurement.rowLatency("Быстрый", 33)
}
)";

}  // namespace

class ScreenLogicQmlTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void bindingsSeeTheRules() {
    QQmlEngine engine;
    // The modules live in the resources under this prefix, so the engine has to look there to
    // resolve the probe's imports.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    orvex::test::TestSettings settings;
    orvex::QmlServices services;
    services.publish<orvex::SettingsService>(settings.settings.get());
    services.attachTo(engine);
    QQmlComponent component(&engine);
    component.setData(kProbe, QUrl(QStringLiteral("qrc:/probe/Probe.qml")));
    std::unique_ptr<QObject> probe(component.create());
    // create() returns null when the QML has an error, and errorString() then says where. A
    // binding that throws does not stop creation; it shows up as a wrong value below.
    QVERIFY2(probe, qPrintable(component.errorString()));

    // Looks properties up by name at run time: a misspelt name gives an empty string, not a build
    // error.
    const auto text = [&probe](const char* name) { return probe->property(name).toString(); };
    // 360000 seconds are exactly 100 hours; hours go on past 24 and may take three digits.
    QCOMPARE(text("session"), QStringLiteral("100:00:00"));
    // No code has been sent yet, so there is no countdown to disable the button.
    QVERIFY(probe->property("resendEnabled").toBool());
    QCOMPARE(text("primaryLabel"), QStringLiteral("Send code"));
    // The two sources are merged field by field: the used amount is null in the subscription and
    // comes from the user (30), while the limit comes from the subscription (100), not the user's
    // 50. Hence also 30% below, not 60%.
    QCOMPARE(text("usageText"), QStringLiteral("30 / 100 GB"));
    QCOMPARE(text("usagePercent"), QStringLiteral("30%"));
    QCOMPARE(text("noExpiry"), QString::fromUtf8("—"));
    // JS counts months from 0, so month 2 is March. The input is 22:30 UTC on the 6th and the
    // label says the 7th, so it follows a zone ahead of UTC.
    QCOMPARE(text("expiry"), QStringLiteral("07.03.2026"));
    QCOMPARE(text("statusText"), QString::fromUtf8("Switching to Stealth…"));
    QCOMPARE(probe->property("statusColor").value<QColor>().rgba(), QRgb(0xFF22C55E));
    // Both plan arguments are missing, one null and one undefined, so the title falls back to the
    // user's plan name in capitals.
    QCOMPARE(text("slideTitle"), QStringLiteral("GOLD"));
    // A balance of 2500 at 12 a day lasts 208.3 days, shown as whole days.
    QCOMPARE(text("cover"), QStringLiteral("~208 days"));
    QCOMPARE(text("restore"), QStringLiteral("mobile"));
    QCOMPARE(probe->property("pingColor").value<QColor>().rgba(), QRgb(0xFFE8C468));
    QCOMPARE(probe->property("bars").toInt(), 1);
    QCOMPARE(text("visibleTags"), QStringLiteral("auto,fast"));
    // The selection is given as a selector tag and must come back as the tag of the entry that
    // carries it.
    QCOMPARE(text("selected"), QStringLiteral("fast"));
    QCOMPARE(text("action"), QStringLiteral("selectServer"));
    // A null first reading falls through to the second number. The line below is similar: nothing
    // has been measured yet, so the number passed in is returned.
    QCOMPARE(probe->property("sheetLatency").toInt(), 44);
    QCOMPARE(probe->property("rowLatency").toInt(), 33);

    // The login controller speaks the settings' language.
    orvex::test::runTask(settings.settings->setAppLanguage(orvex::AppLanguage::ru));
    // The probe is not created again: the label changes only if the controller notices the new
    // language and notifies the binding.
    QCOMPARE(text("resendLabel"), QString::fromUtf8("Отправить код ещё раз"));
  }
};

QTEST_MAIN(ScreenLogicQmlTest)
#include "tst_screen_logic_qml.moc"

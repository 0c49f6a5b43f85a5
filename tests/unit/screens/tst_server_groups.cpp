// The server groups as every list shows them: display order, selector tags, copy in the settings'
// language and glyphs, and the QML list that follows the backend's options and the language.
#include <QSignalSpy>
#include <QtTest>

#include "screens/servers/server_groups.h"
#include "screens/servers/servers_measurement.h"
#include "settings/settings_service.h"
#include "support/vpn_test_support.h"
#include "vpn/vpn_service.h"

using namespace orvex;

class TestServerGroups : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void groupsInDisplayOrder_data() {
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("stealthDescription");
    QTest::newRow("English") << AppLanguage::en
                             << QStringList{"Auto", "Fast", "Mobile", "Secure", "Stealth", "Max Stealth"}
                             << QStringLiteral("Bypasses blocking");
    QTest::newRow("Russian") << AppLanguage::ru
                             << QStringList{"Авто", "Быстрый", "Мобильный", "Защищённый", "Стелс", "Макс Стелс"}
                             << QStringLiteral("Обходит блокировки");
  }

  void groupsInDisplayOrder() {
    QFETCH(AppLanguage, language);
    QFETCH(QStringList, names);
    QFETCH(QString, stealthDescription);
    test::FakeVpnApi api;
    test::FakeVpnEngine engine;
    test::TestSettings settings;
    VpnService vpn(api, *settings.settings, engine);
    test::runTask(vpn.prefetchServers());

    const QList<servers::ServerGroup> groups = servers::serverGroups(vpn, language);
    QStringList shown, tags, glyphs, selectorTags;
    for (const servers::ServerGroup& group : groups) {
      shown << group.shownName;
      tags << group.entry.tag;
      glyphs << group.glyph;
      selectorTags << group.entry.selectorTag.value_or(QStringLiteral("-"));
    }
    QCOMPARE(shown, names);
    QCOMPARE(tags, (QStringList{"auto", "fast", "mobile", "secure", "stealth", "maxStealth"}));
    QCOMPARE(glyphs, (QStringList{"autorenew", "bolt", "settings_input_antenna", "shield", "visibility_off", "lock"}));
    // The backend offers "Быстрый" and two Stealth options (the later one wins), nothing else.
    QCOMPARE(selectorTags, (QStringList{"-", "Быстрый", "-", "-", "Стелс § 2", "-"}));
    QCOMPARE(groups[4].shownDescription, stealthDescription);
    QCOMPARE(groups[0].server, autoVpnServer());
  }

  void glyphOfAnUnknownIconIsTheBolt() {
    QCOMPARE(servers::glyphForIcon(QStringLiteral("hourglass")), QStringLiteral("hourglass_empty"));
    QCOMPARE(servers::glyphForIcon(QStringLiteral("no such icon")), QStringLiteral("bolt"));
  }

  // QML's list re-reads itself when the options or the language change, and only then.
  void qmlEntriesFollowOptionsAndLanguage() {
    test::FakeVpnApi api;
    test::FakeVpnEngine engine;
    test::TestSettings settings;
    VpnService vpn(api, *settings.settings, engine);
    ServerGroupsModel groups(&vpn, settings.settings.get());
    QSignalSpy changed(&groups, &ServerGroupsModel::modelReset);
    const auto field = [&](int row, const char* key) {
      return groups.data(groups.index(row), groups.roleNames().key(key)).toString();
    };
    QCOMPARE(groups.rowCount(), 6);
    QCOMPARE(field(1, "selectorTag"), QString());
    QCOMPARE(field(1, "name"), QStringLiteral("Fast"));

    test::runTask(vpn.prefetchServers());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(field(1, "selectorTag"), QStringLiteral("Быстрый"));

    test::runTask(settings.settings->setAppLanguage(AppLanguage::ru));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(field(1, "shownName"), QStringLiteral("Быстрый"));
    QCOMPARE(field(1, "shownDescription"), QStringLiteral("Максимальная скорость"));
    // The catalogue's own fields stay as they are: the rules match on them.
    QCOMPARE(field(1, "name"), QStringLiteral("Fast"));
    QCOMPARE(field(1, "icon"), QStringLiteral("bolt"));

    test::runTask(settings.settings->setNotifications(false));
    QCOMPARE(changed.size(), 2);
    vpn.forgetAccount();
    QCOMPARE(changed.size(), 3);
    QCOMPARE(field(1, "selectorTag"), QString());
  }

  // The sheet lists all six groups with the one row of the selected key, hidden groups at 0 ms;
  // the servers screen lists the visible groups with every row the rule marks, measured by its
  // own passes.
  void theTwoListShapes() {
    test::FakeVpnApi api;
    test::FakeVpnEngine engine;
    test::TestSettings settings;
    VpnService vpn(api, *settings.settings, engine);
    test::runTask(vpn.prefetchServers());
    const auto column = [](const ServerGroupsModel& model, const char* role) {
      QStringList values;
      for (int row = 0; row < model.rowCount(); ++row)
        values << model.data(model.index(row), model.roleNames().key(role)).toString();
      return values;
    };

    ServerGroupsModel sheet(&vpn, settings.settings.get());
    QCOMPARE(column(sheet, "tag"), (QStringList{"auto", "fast", "mobile", "secure", "stealth", "maxStealth"}));
    QCOMPARE(sheet.selectedKey(), QStringLiteral("auto"));
    QCOMPARE(column(sheet, "selected"), (QStringList{"true", "false", "false", "false", "false", "false"}));
    QCOMPARE(sheet.visibleSelectorTags(), (QStringList{"Быстрый", "Стелс § 2"}));
    const QStringList latencies = column(sheet, "latency");
    QCOMPARE(latencies[2], QStringLiteral("0"));  // not offered
    QCOMPARE(latencies[1].toInt(), vpn.shownPingForTag(QStringLiteral("fast")));
    QVERIFY(latencies[1].toInt() >= 18 && latencies[1].toInt() <= 86);

    test::runTask(settings.settings->setSelectedServerTag(QStringLiteral("Стелс § 2")));
    QCOMPARE(sheet.selectedKey(), QStringLiteral("stealth"));
    QCOMPARE(column(sheet, "selected"), (QStringList{"false", "false", "false", "false", "true", "false"}));

    LatencySource source;
    source.selectorOptions = [&vpn] { return vpn.selectorOptions(); };
    source.prefetchServers = []() -> QCoro::Task<> { co_return; };
    source.pingServerTag = [](QString tag) -> QCoro::Task<std::optional<int>> {
      co_return tag == QStringLiteral("Быстрый") ? std::optional<int>(42) : std::nullopt;
    };
    ServersMeasurement measurement(source);
    ServerGroupsModel screen(&vpn, settings.settings.get());
    screen.setVisibleOnly(true);
    screen.setMeasurement(&measurement);
    QCOMPARE(column(screen, "tag"), (QStringList{"auto", "fast", "stealth"}));
    QCOMPARE(column(screen, "selected"), (QStringList{"false", "false", "true"}));
    test::runTask(measurement.measureAll());
    QCOMPARE(column(screen, "latency")[1], QStringLiteral("42"));
    // A failed measurement keeps the made-up figure.
    QCOMPARE(column(screen, "latency")[2].toInt(), vpn.shownPingForTag(QStringLiteral("stealth")));

    // A group the backend does not offer is only selected on the service.
    sheet.select(2);
    QCOMPARE(vpn.selectedServer().tag, QStringLiteral("mobile"));
    QCOMPARE(settings.settings->selectedServerTag(), std::optional<QString>(QStringLiteral("Стелс § 2")));
  }
};

QTEST_GUILESS_MAIN(TestServerGroups)
#include "tst_server_groups.moc"

// The server groups as every list shows them: display order, selector tags, copy in the settings'
// language and glyphs, and the QML list that follows the backend's options and the language.
#include <QSignalSpy>
#include <QtTest>

#include "screens/servers/server_groups.h"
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
};

QTEST_GUILESS_MAIN(TestServerGroups)
#include "tst_server_groups.moc"

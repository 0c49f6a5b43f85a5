/*
 * Checks that changing a connection option stores the new value before the VPN side is asked to
 * re-apply it. SettingsActions gets a settings service over temporary preferences and a callback;
 * the callback records what memory and disk hold at that moment, so a wrong order shows up as an
 * old value. A second service over the reopened preferences then stands for the next start. The
 * other test sends names that match no option and expects neither a re-apply nor a stored value.
 */
#include <QTest>

#include "screens/settings/settings_actions.h"
#include "settings/settings_service.h"
#include "support/await.h"
#include "support/temp_preferences.h"

using namespace orvex;
using orvex::testing::TempPreferences;

namespace {

// Finishes at once; the bare co_return is what makes this function a coroutine.
QCoro::Task<> noWork() {
  co_return;
}

bool optionValue(const SettingsService& settings, ConnectionOption option) {
  switch (option) {
    case ConnectionOption::autoConnect: return settings.autoConnect();
    case ConnectionOption::killSwitch: return settings.killSwitch();
    case ConnectionOption::dpiDirect: return settings.dpiDirectEnabled();
    case ConnectionOption::adsBlock: return settings.adsBlockEnabled();
  }
  return false;
}

}  // namespace

// The connection options of the settings screen: stored first, then re-applied, and still there
// at the next start.
class TstSettingsActions : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void storesThenReapplies_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("value");

    QTest::newRow("auto-connect on") << "autoConnect" << SettingsService::kAutoConnectKey << true;
    QTest::newRow("kill switch on") << "killSwitch" << SettingsService::kKillSwitchKey << true;
    QTest::newRow("DPI direct off") << "dpiDirect" << SettingsService::kDpiDirectKey << false;
    QTest::newRow("full ad block on") << "adsBlock" << SettingsService::kAdsBlockKey << true;
  }

  void storesThenReapplies() {
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(bool, value);
    TempPreferences prefs;
    SettingsService settings(prefs.store(), [] { return QStringLiteral("en"); });
    const std::optional<ConnectionOption> option = connectionOptionFromName(name);
    QVERIFY(option);
    // The row must differ from the starting value, or the later checks would pass without a write.
    QVERIFY(optionValue(settings, *option) != value);

    // What the VPN service would find when it re-applies: the new value, in memory and on disk.
    QList<std::pair<bool, QString>> seenAtReapply;
    SettingsActions actions(&settings, [&] {
      seenAtReapply.append({optionValue(settings, *option), prefs.onDisk(key)});
      return noWork();
    });
    test::runTask(actions.applyConnectionOption(*option, value));
    QCOMPARE(seenAtReapply.size(), 1);
    QCOMPARE(seenAtReapply.constFirst().first, value);
    QCOMPARE(seenAtReapply.constFirst().second, value ? QStringLiteral("true") : QStringLiteral("false"));

    // The next start reads it back.
    SettingsService restarted(prefs.reopen(), [] { return QStringLiteral("en"); });
    QCOMPARE(optionValue(restarted, *option), value);
  }

  void anUnknownOptionChangesNothing() {
    TempPreferences prefs;
    SettingsService settings(prefs.store(), [] { return QStringLiteral("en"); });
    int reapplied = 0;
    SettingsActions actions(&settings, [&] {
      ++reapplied;
      return noWork();
    });
    QVERIFY(!connectionOptionFromName(QStringLiteral("notifications")));
    actions.setConnectionOption(QStringLiteral("notifications"), false);
    // Names are matched by case: killSwitch is an option, KillSwitch is not.
    actions.setConnectionOption(QStringLiteral("KillSwitch"), true);
    // The two calls above are not awaited, so the event loop gets 50 ms in which a stray re-apply
    // would be counted.
    QTest::qWait(50);
    QCOMPARE(reapplied, 0);
    QVERIFY(!settings.killSwitch());
    QCOMPARE(prefs.onDisk(SettingsService::kNotificationsKey), QStringLiteral("<absent>"));
  }
};

QTEST_MAIN(TstSettingsActions)
#include "tst_settings_actions.moc"

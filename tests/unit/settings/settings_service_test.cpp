/*
 * Checks how SettingsService loads its values from an ini-backed PreferencesStore, and how a
 * change travels from memory to disk to listeners. Loading tests write an ini text, build the
 * service with a fixed system language and read its getters. Setter tests await the returned task,
 * since the write and the changed signal belong to it, then compare memory, signal count and file.
 * The last tests make the store's path unwritable or its content malformed, to pin down what
 * survives a failed write.
 */
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "platform/preferences_store.h"
#include "settings/settings_service.h"
#include "support/await.h"
#include "support/temp_preferences.h"

using namespace orvex;
using orvex::testing::TempPreferences;

namespace {
// Stands in for the system language lookup. The code is captured by value because the lambda
// outlives the parameter.
auto device(const QString& code) {
  return [code] { return code; };
}
}  // namespace

class SettingsServiceTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each row gives a whole ini text and the state expected from it, so a row about one key also
  // checks that the other settings keep their defaults: on for dpiDirect, notifications and
  // autoReconnect, off for the rest.
  void loadsDefaultsAndStoredValues_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("deviceLanguage");
    QTest::addColumn<bool>("killSwitch");
    QTest::addColumn<bool>("autoConnect");
    QTest::addColumn<bool>("dpiDirect");
    QTest::addColumn<bool>("adsBlock");
    QTest::addColumn<bool>("notifications");
    QTest::addColumn<bool>("autoReconnect");
    QTest::addColumn<bool>("startAtLogin");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("serverTag");  // "<none>" for absent

    QTest::newRow("empty store, English system")
        << ""
        << "en" << false << false << true << false << true << true << false << "English"
        << "<none>";
    // Only the language follows the system; the flags are the same as in the row above.
    QTest::newRow("empty store, Russian system")
        << ""
        << "ru" << false << false << true << false << true << true << false << "Русский"
        << "<none>";
    // Each flag is stored as the reverse of its default, so one that ignored its key or read
    // another flag's default would show up here.
    QTest::newRow("every flag stored opposite")
        << "[General]\nsettings.killSwitch=true\nsettings.autoConnect=true\nsettings.dpiDirect=false\nsettings."
           "adsBlock=true\nsettings.notifications=false\nsettings.autoReconnect=false\nsettings.startAtLogin=true\n"
        << "en" << true << true << false << true << false << false << true << "English"
        << "<none>";
    // Unreadable text falls back to the default of that flag, not to false: dpiDirect stays true
    // with "maybe", and killSwitch stays false with nothing after the equals sign.
    QTest::newRow("flag that is not a boolean keeps its default")
        << "[General]\nsettings.dpiDirect=maybe\nsettings.killSwitch=\n"
        << "en" << false << false << true << false << true << true << false << "English"
        << "<none>";
    QTest::newRow("stored language wins over the system")
        << "[General]\nsettings.language=en\n"
        << "ru" << false << false << true << false << true << true << false << "English"
        << "<none>";
    QTest::newRow("stored display name Русский")
        << "[General]\nsettings.language=Русский\n"
        << "en" << false << false << true << false << true << true << false << "Русский"
        << "<none>";
    // The quotes make the ini format keep the outer spaces, so trimming and case folding are left
    // to the service.
    QTest::newRow("stored RU in capitals with spaces")
        << "[General]\nsettings.language=\"  RU \"\n"
        << "en" << false << false << true << false << true << true << false << "Русский"
        << "<none>";
    // The system language is asked only when the key is absent. A stored "de" gives English even
    // on a Russian system, and so does the stored empty text in the next language row.
    QTest::newRow("stored code of another language")
        << "[General]\nsettings.language=de\n"
        << "ru" << false << false << true << false << true << true << false << "English"
        << "<none>";
    QTest::newRow("stored empty language text")
        << "[General]\nsettings.language=\n"
        << "ru" << false << false << true << false << true << true << false << "English"
        << "<none>";
    // settings.selectedServerId is still read when settings.selectedServerTag is absent, so a
    // choice stored under the older key is kept.
    QTest::newRow("only the older server key")
        << "[General]\nsettings.selectedServerId=Стелс\n"
        << "en" << false << false << true << false << true << true << false << "English"
        << "Стелс";
    QTest::newRow("new server key wins over the older one")
        << "[General]\nsettings.selectedServerId=old\nsettings.selectedServerTag=new\n"
        << "en" << false << false << true << false << true << true << false << "English"
        << "new";
  }

  void loadsDefaultsAndStoredValues() {
    QFETCH(QString, ini);
    QFETCH(QString, deviceLanguage);
    TempPreferences prefs(ini);
    // Nothing is awaited before the getters below, so the stored values must be loaded by the time
    // the constructor returns.
    SettingsService settings(prefs.store(), device(deviceLanguage));

    QTEST(settings.killSwitch(), "killSwitch");
    QTEST(settings.autoConnect(), "autoConnect");
    QTEST(settings.dpiDirectEnabled(), "dpiDirect");
    QTEST(settings.adsBlockEnabled(), "adsBlock");
    QTEST(settings.notifications(), "notifications");
    QTEST(settings.autoReconnect(), "autoReconnect");
    QTEST(settings.startAtLogin(), "startAtLogin");
    QTEST(settings.language(), "language");
    QTEST(settings.selectedServerTag().value_or(QStringLiteral("<none>")), "serverTag");
  }

  // Taking the language from the system must not store it. Once written, it would win over the
  // system language at later starts.
  void firstStartWritesNothing() {
    TempPreferences prefs;
    SettingsService settings(prefs.store(), device("ru"));
    QCOMPARE(settings.appLanguage(), AppLanguage::ru);
    QVERIFY(!QFile::exists(prefs.path()));
  }

  // The accepted forms are short codes, region codes and names, in either script, whatever the
  // case or outer spaces. Everything else tried here gives English, including the lone "r" and the
  // empty text.
  void appLanguageFromCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<AppLanguage>("expected");
    QTest::newRow("ru") << "ru" << AppLanguage::ru;
    QTest::newRow("ru-RU") << "ru-RU" << AppLanguage::ru;
    QTest::newRow("RUSSIAN") << "RUSSIAN" << AppLanguage::ru;
    QTest::newRow("русский lower") << "русский" << AppLanguage::ru;
    QTest::newRow("padded Рус") << "  Рус " << AppLanguage::ru;
    QTest::newRow("en") << "en" << AppLanguage::en;
    QTest::newRow("uk") << "uk" << AppLanguage::en;
    QTest::newRow("empty") << "" << AppLanguage::en;
    QTest::newRow("r only") << "r" << AppLanguage::en;
  }
  void appLanguageFromCode() {
    QFETCH(QString, code);
    // Qualified because the slot of the same name hides the free function.
    QTEST(orvex::appLanguageFromCode(code), "expected");
  }

  // Memory changes at once; listeners hear only after the write; the next start reads it back.
  void setterChangesMemoryFirstThenWritesThenNotifies() {
    TempPreferences prefs;
    SettingsService settings(prefs.store(), device("en"));
    QSignalSpy changed(&settings, &SettingsService::changed);

    bool valueSeenByListener = false;
    // Looks at memory and file from inside the signal, which is the only moment that can prove the
    // write came first. A check after runTask would pass even if the signal had been sent too
    // early.
    connect(&settings, &SettingsService::changed, this,
            [&] { valueSeenByListener = settings.killSwitch() && prefs.onDisk("settings.killSwitch") == "true"; });

    orvex::test::runTask(settings.setKillSwitch(true));
    QCOMPARE(changed.count(), 1);
    QVERIFY(valueSeenByListener);

    orvex::test::runTask(settings.setAppLanguage(AppLanguage::ru));
    orvex::test::runTask(settings.setAdsBlockEnabled(true));
    orvex::test::runTask(settings.setDpiDirectEnabled(false));
    orvex::test::runTask(settings.setNotifications(false));
    orvex::test::runTask(settings.setAutoConnect(true));
    orvex::test::runTask(settings.setAutoReconnect(false));
    orvex::test::runTask(settings.setStartAtLogin(true));
    // One signal per setter: the kill switch above plus the seven since.
    QCOMPARE(changed.count(), 8);

    // A second service on the reopened store has only the file to go by. Each value set above
    // differs from its default, so one that was not written would come back wrong.
    SettingsService reloaded(prefs.reopen(), device("en"));
    QCOMPARE(reloaded.killSwitch(), true);
    QCOMPARE(reloaded.autoConnect(), true);
    QCOMPARE(reloaded.dpiDirectEnabled(), false);
    QCOMPARE(reloaded.adsBlockEnabled(), true);
    QCOMPARE(reloaded.notifications(), false);
    QCOMPARE(reloaded.autoReconnect(), false);
    QCOMPARE(reloaded.startAtLogin(), true);
    QCOMPARE(reloaded.appLanguage(), AppLanguage::ru);
    // The short code is what gets stored, although loading also accepts the display name.
    QCOMPARE(prefs.onDisk("settings.language"), QStringLiteral("ru"));
  }

  // Writing the new key also removes the older one, so a tag loaded from the older key ends up
  // under the new key alone.
  void serverTagMovesOffTheOlderKey() {
    TempPreferences prefs("[General]\nsettings.selectedServerId=Стелс\n");
    SettingsService settings(prefs.store(), device("en"));
    QSignalSpy changed(&settings, &SettingsService::changed);

    orvex::test::runTask(settings.setSelectedServerTag(QStringLiteral("Быстрый")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(prefs.onDisk("settings.selectedServerTag"), QStringLiteral("Быстрый"));
    QCOMPARE(prefs.onDisk("settings.selectedServerId"), QStringLiteral("<absent>"));

    // The same tag again: nothing written, nobody told.
    QFile::remove(prefs.path());
    orvex::test::runTask(settings.setSelectedServerTag(QStringLiteral("Быстрый")));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!QFile::exists(prefs.path()));
  }

  // Both keys have to go. If only the newer one were removed, the next start would fall back to
  // the older key and bring "old" back as the choice.
  void automaticChoiceRemovesBothServerKeys() {
    TempPreferences prefs("[General]\nsettings.selectedServerId=old\nsettings.selectedServerTag=new\n");
    SettingsService settings(prefs.store(), device("en"));
    QSignalSpy changed(&settings, &SettingsService::changed);

    orvex::test::runTask(settings.setSelectedServerTag(std::nullopt));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!settings.selectedServerTag().has_value());
    QCOMPARE(prefs.onDisk("settings.selectedServerTag"), QStringLiteral("<absent>"));
    QCOMPARE(prefs.onDisk("settings.selectedServerId"), QStringLiteral("<absent>"));

    // Absent again counts as equal: no notification.
    orvex::test::runTask(settings.setSelectedServerTag(std::nullopt));
    QCOMPARE(changed.count(), 1);
  }

  // A failed write raises out of the awaited task and sends no signal, yet the new value stays in
  // memory. Callers therefore cannot take the exception to mean that the setting is unchanged.
  void failedWriteRaisesKeepsMemoryAndNotifiesNobody() {
    // A regular file where the store's folder should be: no one, root included, can write there.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferencesStore store(dir.filePath(QStringLiteral("blocker/prefs.ini")));
    SettingsService settings(store, device("en"));
    QSignalSpy changed(&settings, &SettingsService::changed);

    bool raised = false;
    try {
      orvex::test::runTask(settings.setKillSwitch(true));
    } catch (const PreferencesWriteError& e) {
      // The message has to name the key that could not be written.
      raised = QString::fromUtf8(e.what()).contains(QStringLiteral("settings.killSwitch"));
    }
    QVERIFY(raised);
    QCOMPARE(settings.killSwitch(), true);
    QCOMPARE(changed.count(), 0);

    // Reset so that the second catch has to set it again. The server tag goes through a setter of
    // its own, which also touches the older key, so it is checked separately.
    raised = false;
    try {
      orvex::test::runTask(settings.setSelectedServerTag(QStringLiteral("x")));
    } catch (const PreferencesWriteError&) {
      raised = true;
    }
    QVERIFY(raised);
    QCOMPARE(settings.selectedServerTag(), std::optional<QString>(QStringLiteral("x")));
    QCOMPARE(changed.count(), 0);
  }

  // QSettings remembers its first error for good; each write is judged by itself instead.
  void malformedLineDoesNotFailLaterWrites() {
    // The valid line before the broken one must load, and must still be there after the file is
    // rewritten. Three writes follow, two through the service and one on the store itself; any of
    // them would raise out of runTask if the old parse error were counted against it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nsettings.killSwitch=true\n[broken\n");
    file.close();
    PreferencesStore store(path);
    SettingsService settings(store, device("en"));
    QCOMPARE(settings.killSwitch(), true);
    orvex::test::runTask(settings.setAppLanguage(AppLanguage::ru));
    orvex::test::runTask(settings.setAutoConnect(true));
    orvex::test::runTask(store.setString(QStringLiteral("orvex_hwid"), QStringLiteral("id-1")));
    // A new store on the same path, so the answers do not come from the first store's own state.
    PreferencesStore reread(path);
    QCOMPARE(reread.getString(QStringLiteral("settings.language")), std::optional<QString>(QStringLiteral("ru")));
    QCOMPARE(reread.getBool(QStringLiteral("settings.autoConnect")), std::optional<bool>(true));
    QCOMPARE(reread.getBool(QStringLiteral("settings.killSwitch")), std::optional<bool>(true));
    QCOMPARE(reread.getString(QStringLiteral("orvex_hwid")), std::optional<QString>(QStringLiteral("id-1")));
  }

  void writesRecoverOnceTheStoreIsWritableAgain() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("config"));
    // A file takes the folder's name, so the store can neither create the folder nor open
    // prefs.ini below it.
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferencesStore store(folder + QStringLiteral("/prefs.ini"));
    QVERIFY_THROWS_EXCEPTION(PreferencesWriteError,
                             orvex::test::runTask(store.setBool(QStringLiteral("settings.killSwitch"), true)));
    // Turns the path into a real folder while the same store object lives on, since its recovery
    // is what is tested.
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().mkpath(folder));
    // Writes another key than the one that failed, so a killSwitch found on disk below can only
    // come from the earlier attempt.
    orvex::test::runTask(store.setString(QStringLiteral("settings.language"), QStringLiteral("ru")));
    PreferencesStore reread(folder + QStringLiteral("/prefs.ini"));
    QCOMPARE(reread.getString(QStringLiteral("settings.language")), std::optional<QString>(QStringLiteral("ru")));
    // The value that failed earlier is written with the next sync: memory and disk agree again.
    QCOMPARE(reread.getBool(QStringLiteral("settings.killSwitch")), std::optional<bool>(true));
  }

  // Two setters started without waiting: memory holds the last value set.
  void lastSetterWinsInMemory() {
    TempPreferences prefs;
    SettingsService settings(prefs.store(), device("en"));
    // Each setter changes memory as soon as it is called, before its task is awaited, so English
    // is already in place when the first task is run to its end. Finishing the Russian write must
    // not set memory back.
    auto first = settings.setAppLanguage(AppLanguage::ru);
    auto second = settings.setAppLanguage(AppLanguage::en);
    orvex::test::runTask(std::move(first));
    orvex::test::runTask(std::move(second));
    QCOMPARE(settings.appLanguage(), AppLanguage::en);
    // The display name has to follow the same last value as the enum.
    QCOMPARE(settings.language(), QStringLiteral("English"));
  }
};

QTEST_GUILESS_MAIN(SettingsServiceTest)
#include "settings_service_test.moc"

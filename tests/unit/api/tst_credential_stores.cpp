/*
 * Tests how the access token and the hardware identifier are stored, read back and replaced. Token
 * tests go through a real keychain, with a preferences file as the older place a token may still
 * sit in; identifier tests use the preferences file alone. Each test starts from a fresh file and
 * a keychain without a token, which init() sees to. Coroutines are driven to their end with
 * runTask(), except where two calls have to overlap.
 */
#include <QCoroTimer>
#include <QTemporaryDir>
#include <QTest>

#include "api/credential_stores.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "support/await.h"

using namespace orvex;
using orvex::test::runTask;

// Runs inside a private D-Bus session with an unlocked gnome-keyring: the token goes through the
// real Secret Service.
class TstCredentialStores : public QObject {
  Q_OBJECT

  QTemporaryDir _dir;
  // Rebuilt by init() for each test; the stores under test only borrow raw pointers to them.
  std::unique_ptr<PreferencesStore> _preferences;
  std::unique_ptr<KeychainSecureStore> _keychain;

 private Q_SLOTS:
  // Qt Test calls this before every test function. The file name carries the function's name, so
  // tests sharing the folder never see each other's preferences. The keychain entry is shared
  // between tests and outlives the process, so it is removed explicitly.
  void init() {
    _preferences = std::make_unique<PreferencesStore>(
        _dir.filePath(QStringLiteral("prefs-%1.ini").arg(QTest::currentTestFunction())));
    _keychain = std::make_unique<KeychainSecureStore>(QStringLiteral("OrvexProxyTest"));
    runTask(_keychain->remove(QString::fromLatin1(TokenStore::kKey)));
  }

  void tokenRoundTripThroughSecretService() {
    TokenStore store(_keychain.get(), _preferences.get());
    // Absence is an empty optional, not an empty string.
    QCOMPARE(runTask(store.read()), std::optional<QString>());
    runTask(store.write(QStringLiteral("  tok.en-1  ")));
    // Stored as received, read back trimmed; another instance sees the same entry.
    QCOMPARE(runTask(_keychain->read(QString::fromLatin1(TokenStore::kKey))), std::optional<QString>("  tok.en-1  "));
    QCOMPARE(runTask(TokenStore(_keychain.get(), _preferences.get()).read()), std::optional<QString>("tok.en-1"));
    // The token must not leave a plain copy in the preferences file.
    QVERIFY(!_preferences->contains(QString::fromLatin1(TokenStore::kKey)));
    runTask(store.clear());
    QCOMPARE(runTask(store.read()), std::optional<QString>());
    runTask(store.clear());  // nothing stored: still fine
  }

  // Three spaces trim down to nothing, and the store reports that as no token although an entry
  // exists.
  void blankTokenReadsAsAbsent() {
    TokenStore store(_keychain.get(), _preferences.get());
    runTask(store.write(QStringLiteral("   ")));
    QCOMPARE(runTask(store.read()), std::optional<QString>());
  }

  // Reading is what triggers the move: the first read() returns the trimmed token, writes the
  // untrimmed one to the keychain and drops the preferences entry.
  void legacyTokenMovesIntoSecureStore() {
    runTask(_preferences->setString(QString::fromLatin1(TokenStore::kKey), QStringLiteral(" legacy-token ")));
    TokenStore store(_keychain.get(), _preferences.get());
    QCOMPARE(runTask(store.read()), std::optional<QString>("legacy-token"));
    QVERIFY(!_preferences->contains(QString::fromLatin1(TokenStore::kKey)));
    // Also gone from the file itself, not only from memory.
    PreferencesStore reloaded(_preferences->fileName());
    QVERIFY(!reloaded.contains(QString::fromLatin1(TokenStore::kKey)));
    QCOMPARE(runTask(_keychain->read(QString::fromLatin1(TokenStore::kKey))), std::optional<QString>(" legacy-token "));
    // The preferences entry is gone by now, so this answer comes from the keychain.
    QCOMPARE(runTask(store.read()), std::optional<QString>("legacy-token"));
  }

  // The old entry may go only once the keychain has accepted the token. Removing it first would
  // lose the only copy when the write fails, and the user's session with it.
  void legacyTokenStaysWhenSecureStoreRefuses() {
    runTask(_preferences->setString(QString::fromLatin1(TokenStore::kKey), QStringLiteral("legacy")));
    MemorySecureStore broken;
    broken.failAll = true;
    TokenStore store(&broken, _preferences.get());
    QVERIFY_THROWS_EXCEPTION(SecureStoreError, runTask(store.read()));
    QCOMPARE(_preferences->getString(QString::fromLatin1(TokenStore::kKey)), std::optional<QString>("legacy"));
  }

  // Both places are filled. If clear() left the old entry behind, the next read() would move it
  // into the keychain and bring the cleared session back.
  void clearRemovesLegacyEntryToo() {
    runTask(_preferences->setString(QString::fromLatin1(TokenStore::kKey), QStringLiteral("legacy")));
    runTask(_keychain->write(QString::fromLatin1(TokenStore::kKey), QStringLiteral("current")));
    TokenStore store(_keychain.get(), _preferences.get());
    runTask(store.clear());
    QVERIFY(!_preferences->contains(QString::fromLatin1(TokenStore::kKey)));
    QCOMPARE(runTask(store.read()), std::optional<QString>());
  }

  void hwidCreatedOnceAndCached() {
    HwidStore first(_preferences.get());
    const QString id = runTask(first.readOrCreate());
    QCOMPARE(id.size(), 36);
    QCOMPARE(_preferences->getString(QString::fromLatin1(HwidStore::kKey)), std::optional<QString>(id));
    // The same instance answers from its cache, even when the stored entry changes behind it.
    runTask(_preferences->setString(QString::fromLatin1(HwidStore::kKey), QStringLiteral("changed-elsewhere")));
    // Every later call too: a connect, two switches and a reconnect each ask once.
    for (int call = 2; call <= 6; ++call) QCOMPARE(runTask(first.readOrCreate()), id);
    // The cache belongs to the instance: a new store reads the file and takes the changed value as
    // it stands, without checking its form.
    HwidStore second(_preferences.get());
    for (int call = 1; call <= 4; ++call) QCOMPARE(runTask(second.readOrCreate()), QStringLiteral("changed-elsewhere"));
  }

  void overlappingFirstCallsShareOneIdentifier() {
    // The first call's write is still pending when the second call starts.
    class SlowWriteStore : public HwidStore {
     public:
      using HwidStore::HwidStore;
      int writes = 0;

     protected:
      QCoro::Task<> _write(QString id) override {
        // Counted before the delay, so a second write would show even if both stored the same
        // value.
        ++writes;
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        co_await HwidStore::_write(id);
      }
    };
    SlowWriteStore store(_preferences.get());
    // A QCoro task starts running when it is called, so both calls are under way before either is
    // awaited.
    auto first = store.readOrCreate();
    auto second = store.readOrCreate();
    // Makes sure the calls really overlap; had the first one finished already, the test would
    // prove nothing about sharing.
    QVERIFY(!first.isReady());
    const QString a = runTask(std::move(first));
    QCOMPARE(runTask(std::move(second)), a);
    // Two independent calls would each have made and written an identifier, leaving one caller
    // with a value that is not the stored one.
    QCOMPARE(store.writes, 1);
    QCOMPARE(_preferences->getString(QString::fromLatin1(HwidStore::kKey)), std::optional<QString>(a));
  }

  // An entry of blanks counts as missing: a new identifier is created and overwrites it.
  void blankHwidIsReplaced() {
    runTask(_preferences->setString(QString::fromLatin1(HwidStore::kKey), QStringLiteral("  ")));
    HwidStore store(_preferences.get());
    const QString id = runTask(store.readOrCreate());
    QCOMPARE(id.size(), 36);
    QCOMPARE(_preferences->getString(QString::fromLatin1(HwidStore::kKey)), std::optional<QString>(id));
  }
};

// Provides a QCoreApplication, whose event loop the coroutines and timers need, without requiring
// a display.
QTEST_GUILESS_MAIN(TstCredentialStores)
#include "tst_credential_stores.moc"

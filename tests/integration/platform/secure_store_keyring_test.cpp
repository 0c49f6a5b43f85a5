#include <QTest>

#include "platform/secure_store.h"
#include "support/await.h"

using namespace orvex;
using orvex::test::runTask;

// Runs against a real Secret Service: gnome-keyring in a private D-Bus session (with-keyring.sh).
class SecureStoreKeyringTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void roundTripThroughTheRealKeyring() {
    KeychainSecureStore store(QStringLiteral("OrvexProxyTest"));
    const QString key = QStringLiteral("orvex_jwt");
    QCOMPARE(runTask(store.read(key)), std::nullopt);

    const QString token = QStringLiteral("  eyJ.token-with spaces.тест  ");
    runTask(store.write(key, token));
    QCOMPARE(runTask(store.read(key)), std::optional<QString>(token));

    // A second instance sees the same entry: nothing is cached per object.
    KeychainSecureStore other(QStringLiteral("OrvexProxyTest"));
    QCOMPARE(runTask(other.read(key)), std::optional<QString>(token));

    runTask(store.write(key, QStringLiteral("replaced")));
    QCOMPARE(runTask(other.read(key)), std::optional<QString>(QStringLiteral("replaced")));

    runTask(store.remove(key));
    QCOMPARE(runTask(store.read(key)), std::nullopt);
    runTask(store.remove(key));  // removing what is not there is not an error
  }

  void servicesDoNotSeeEachOther() {
    KeychainSecureStore mine(QStringLiteral("OrvexProxyTest"));
    KeychainSecureStore theirs(QStringLiteral("SomeOtherApp"));
    runTask(theirs.write(QStringLiteral("orvex_jwt"), QStringLiteral("not ours")));
    QCOMPARE(runTask(mine.read(QStringLiteral("orvex_jwt"))), std::nullopt);
    runTask(theirs.remove(QStringLiteral("orvex_jwt")));
  }
};

QTEST_GUILESS_MAIN(SecureStoreKeyringTest)
#include "secure_store_keyring_test.moc"

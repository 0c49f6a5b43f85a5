#include <QTest>

#include "platform/secure_store.h"
#include "support/await.h"

using namespace orvex;
using orvex::testing::await;

// Runs against a real Secret Service: gnome-keyring in a private D-Bus session (with-keyring.sh).
class SecureStoreKeyringTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void roundTripThroughTheRealKeyring() {
    KeychainSecureStore store(QStringLiteral("OrvexProxyTest"));
    const QString key = QStringLiteral("orvex_jwt");
    QCOMPARE(await(store.read(key)), std::nullopt);

    const QString token = QStringLiteral("  eyJ.token-with spaces.тест  ");
    await(store.write(key, token));
    QCOMPARE(await(store.read(key)), std::optional<QString>(token));

    // A second instance sees the same entry: nothing is cached per object.
    KeychainSecureStore other(QStringLiteral("OrvexProxyTest"));
    QCOMPARE(await(other.read(key)), std::optional<QString>(token));

    await(store.write(key, QStringLiteral("replaced")));
    QCOMPARE(await(other.read(key)), std::optional<QString>(QStringLiteral("replaced")));

    await(store.remove(key));
    QCOMPARE(await(store.read(key)), std::nullopt);
    await(store.remove(key));  // removing what is not there is not an error
  }

  void servicesDoNotSeeEachOther() {
    KeychainSecureStore mine(QStringLiteral("OrvexProxyTest"));
    KeychainSecureStore theirs(QStringLiteral("SomeOtherApp"));
    await(theirs.write(QStringLiteral("orvex_jwt"), QStringLiteral("not ours")));
    QCOMPARE(await(mine.read(QStringLiteral("orvex_jwt"))), std::nullopt);
    await(theirs.remove(QStringLiteral("orvex_jwt")));
  }
};

QTEST_GUILESS_MAIN(SecureStoreKeyringTest)
#include "secure_store_keyring_test.moc"

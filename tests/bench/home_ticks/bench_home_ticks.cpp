// The per-second work of the home screen while connected. QQmlEngine keeps no count of binding
// evaluations, so this counts what triggers them: every emission of each of VpnService's NOTIFY
// signals during the measured seconds, times the receivers on that signal (QObject::receivers
// includes QML's binding and handler endpoints). A binding on any property that shares a signal is
// re-evaluated on every emission of that signal, so the product is the number of binding and
// handler runs the service causes, an upper bound where one binding reads several properties of
// the same signal. The client is the real one, signed in against the stand-in backend with the
// stand-in sing-box, the server sheet opened once so that its rows exist too.
//
// Prints one line per signal ("signal <name> <emissions/s> <receivers> <runs/s>") and a total
// ("per-tick <runs/s>").
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QObject>
#include <QTest>

#include <cstdio>
#include <map>

#include "app/app_services.h"
#include "app/root_app.h"
#include "support/client_fixture.h"
#include "support/vpn_test_support.h"
#include "vpn/vpn_service.h"

using namespace orvex;

namespace {

// QObject::receivers is protected; the count is all this bench reads through it.
struct ReceiverCount : QObject {
  static int of(QObject* object, const QMetaMethod& signal) {
    const QByteArray name = QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
    return static_cast<ReceiverCount*>(object)->receivers(name.constData());
  }
};

}  // namespace

class HomeTicksBench : public QObject, public test::ClientFixture {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    setUpClient(QStringLiteral("OrvexProxyHomeTicks"));
    QVERIFY2(_backend.start(QStringLiteral(ORVEX_DEV_BACKEND_PATH)), qPrintable(_backend.output()));
  }

  void cleanupTestCase() {
    shutDownClient();
    _backend.stop();
  }

  void connectedSecond() {
    const auto engine = [this] {
      return test::standInEngine(
          test::standInEngineOptions(_dir, QStringLiteral(ORVEX_SINGBOX_STANDIN_PATH), QStringLiteral("state")));
    };
    startClient({.language = QStringLiteral("en"), .engine = engine});
    QVERIFY(signInWithEmail(QStringLiteral("demo@orvex.test")));
    VpnService* vpn = app().services().vpn.get();
    QVERIFY(vpn);
    QVERIFY(click(QStringLiteral("homePlanet")));
    QTRY_COMPARE_WITH_TIMEOUT(vpn->status().state, VpnConnectionState::connected, 20000);
    QVERIFY(click(QStringLiteral("homeServerPicker")));
    QTest::qWait(1500);

    const QMetaObject* meta = vpn->metaObject();
    std::map<int, QMetaMethod> notifiers;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
      if (meta->property(i).hasNotifySignal())
        notifiers.emplace(meta->property(i).notifySignalIndex(), meta->property(i).notifySignal());
    std::map<int, int> emissions;
    std::vector<QMetaObject::Connection> connections;
    for (const auto& [index, signal] : notifiers) {
      Q_UNUSED(index);
      connections.push_back(QObject::connect(vpn, signal, this, countedSlot()));
    }
    _counts = &emissions;
    _vpn = vpn;
    constexpr int kSeconds = 5;
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(kSeconds * 1000);
    const double seconds = wall.elapsed() / 1000.0;
    for (const auto& connection : connections) QObject::disconnect(connection);
    _counts = nullptr;
    QCOMPARE(vpn->status().state, VpnConnectionState::connected);

    double total = 0;
    for (const auto& [index, signal] : notifiers) {
      // Read after the bench's own counting connections are gone.
      const int receivers = ReceiverCount::of(vpn, signal);
      const double perSecond = emissions[index] / seconds;
      total += perSecond * receivers;
      std::printf("signal %s %.2f %d %.1f\n", signal.name().constData(), perSecond, receivers, perSecond * receivers);
    }
    std::printf("per-tick %.1f\n", total);
    std::fflush(stdout);
  }

 public Q_SLOTS:
  void counted() {
    if (_counts && _vpn) ++(*_counts)[senderSignalIndex()];
  }

 private:
  QMetaMethod countedSlot() const { return metaObject()->method(metaObject()->indexOfSlot("counted()")); }
  std::map<int, int>* _counts = nullptr;
  VpnService* _vpn = nullptr;
};

QTEST_MAIN(HomeTicksBench)
#include "bench_home_ticks.moc"

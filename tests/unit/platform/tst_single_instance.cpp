// One client per user: what a launch does from what it finds, on every system.
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "platform/single_instance.h"

using namespace orvex;
using Step = instance::Step;

namespace {

// A guard scripted by the test: it is held from the `freeAfter`-th try on (never when negative),
// and the running client answers from the `answerAt`-th hand-over on (never when negative).
class ScriptedGuard : public InstanceGuard {
 public:
  QString problem;
  int freeAfter = -1;
  int answerAt = -1;
  QString name;
  int tries = 0;
  int handOvers = 0;
  bool cleared = false;

  QString setUp() override { return problem; }
  bool tryHold() override { return freeAfter >= 0 && tries++ >= freeAfter; }
  bool handOver(std::chrono::milliseconds) override { return answerAt >= 0 && handOvers++ >= answerAt; }
  QString serverName() const override { return name; }
  void clearLeftovers() override { cleared = true; }
};

}  // namespace

class TestSingleInstance : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void nextStep_data() {
    QTest::addColumn<bool>("holds");
    QTest::addColumn<bool>("handedOver");
    QTest::addColumn<bool>("timeUp");
    QTest::addColumn<Step>("step");
    QTest::newRow("holds the guard") << true << false << false << Step::run;
    QTest::newRow("holds it, however long it took") << true << false << true << Step::run;
    QTest::newRow("the running client answered") << false << true << false << Step::leave;
    QTest::newRow("no answer yet") << false << false << false << Step::wait;
    QTest::newRow("no answer in time") << false << false << true << Step::giveUp;
  }
  void nextStep() {
    QFETCH(bool, holds);
    QFETCH(bool, handedOver);
    QFETCH(bool, timeUp);
    QFETCH(Step, step);
    QCOMPARE(instance::nextStep(holds, handedOver, timeUp), step);
  }

  void windowsNames_data() {
    QTest::addColumn<QString>("sid");
    QTest::addColumn<quint32>("session");
    QTest::addColumn<quint32>("integrity");
    QTest::addColumn<QString>("mutex");
    QTest::addColumn<QString>("pipe");
    const QString ann = QStringLiteral("S-1-5-21-1004336348-1177238915-682003330-1001");
    QTest::newRow("elevated, first session") << ann << 1u << 0x3000u << "Local\\OrvexProxy-" + ann + "-high-instance"
                                             << "OrvexProxy-" + ann + "-1-high-instance";
    QTest::newRow("the same user in a second session")
        << ann << 3u << 0x3000u << "Local\\OrvexProxy-" + ann + "-high-instance"
        << "OrvexProxy-" + ann + "-3-high-instance";
    // What an unelevated program of the same user would get: other names than the elevated client's.
    QTest::newRow("unelevated") << ann << 1u << 0x2000u << "Local\\OrvexProxy-" + ann + "-medium-instance"
                                << "OrvexProxy-" + ann + "-1-medium-instance";
    QTest::newRow("an unusual level") << ann << 1u << 0x3100u << "Local\\OrvexProxy-" + ann + "-il12544-instance"
                                      << "OrvexProxy-" + ann + "-1-il12544-instance";
  }
  void windowsNames() {
    QFETCH(QString, sid);
    QFETCH(quint32, session);
    QFETCH(quint32, integrity);
    QFETCH(QString, mutex);
    QFETCH(QString, pipe);
    const instance::WindowsNames names = instance::windowsNames(sid, session, integrity);
    QCOMPARE(names.mutex, mutex);
    QCOMPARE(names.pipe, pipe);
    // The mutex lives in the session's own namespace; the pipe name is machine-wide, so it names the session.
    QVERIFY(names.mutex.startsWith(QStringLiteral("Local\\")));
  }

  // Only SYSTEM and the Administrators group, no inherited entries, and a label that keeps lower
  // levels from writing: nothing an unelevated token of the same user may open.
  void windowsGuardSecurity_data() {
    QTest::addColumn<quint32>("integrity");
    QTest::addColumn<QString>("sddl");
    QTest::newRow("elevated") << 0x3000u << "O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)S:(ML;;NW;;;HI)";
    QTest::newRow("system") << 0x4000u << "O:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)S:(ML;;NW;;;HI)";
    // A label above its own level is one a process may not set.
    QTest::newRow("medium") << 0x2000u << "D:P(A;;GA;;;SY)(A;;GA;;;BA)";
  }
  void windowsGuardSecurity() {
    QFETCH(quint32, integrity);
    QFETCH(QString, sddl);
    QCOMPARE(instance::windowsGuardSddl(integrity), sddl);
  }

  void windowsGuardObject_data() {
    QTest::addColumn<bool>("gotHandle");
    QTest::addColumn<bool>("existed");
    QTest::addColumn<bool>("denied");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("object");
    const QString administrators = QStringLiteral("S-1-5-32-544");
    const QString ann = QStringLiteral("S-1-5-21-1004336348-1177238915-682003330-1001");
    QTest::newRow("made by this launch") << true << false << false << administrators
                                         << int(instance::GuardObject::created);
    QTest::newRow("a running client's") << true << true << false << administrators
                                        << int(instance::GuardObject::existing);
    QTest::newRow("a running client's, made as SYSTEM")
        << true << true << false << "S-1-5-18" << int(instance::GuardObject::existing);
    // Pre-made by an unelevated program: with a denying list it cannot be opened; with an open one
    // it can, but its owner is the user. Either way not ours, and no reason to wait 60 s and leave.
    QTest::newRow("squatted, denying") << false << false << true << QString()
                                       << int(instance::GuardObject::someoneElses);
    QTest::newRow("squatted, open to us") << true << true << false << ann << int(instance::GuardObject::someoneElses);
    QTest::newRow("owner unreadable") << true << true << false << QString() << int(instance::GuardObject::someoneElses);
    QTest::newRow("refused otherwise") << false << false << false << QString() << int(instance::GuardObject::failed);
  }
  void windowsGuardObject() {
    QFETCH(bool, gotHandle);
    QFETCH(bool, existed);
    QFETCH(bool, denied);
    QFETCH(QString, owner);
    QFETCH(int, object);
    QCOMPARE(int(instance::guardObject(gotHandle, existed, denied, owner)), object);
  }

  void posixPlace() {
    const instance::PosixPlace place = instance::posixPlace(QStringLiteral("/run/orvexproxy"));
    QCOMPARE(place.lock, QStringLiteral("/run/orvexproxy/instance.lock"));
    QCOMPARE(place.socket, QStringLiteral("/run/orvexproxy/instance"));
  }

  // A launch never runs beside a client that holds the guard, however long that one takes to answer;
  // it takes over only once the guard is free.
  void claim_data() {
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("freeAfter");
    QTest::addColumn<int>("answerAt");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("first launch") << "" << 0 << -1 << true << 0;
    QTest::newRow("running client answers") << "" << -1 << 0 << false << 0;
    QTest::newRow("running client still building its window") << "" << -1 << 3 << false << 0;
    QTest::newRow("running client never answers") << "" << -1 << -1 << false << 1;
    QTest::newRow("running client ends while asked") << "" << 3 << -1 << true << 0;
    QTest::newRow("guard cannot be set up") << "The folder is open to other users." << 0 << -1 << false << 1;
  }
  void claim() {
    QFETCH(QString, problem);
    QFETCH(int, freeAfter);
    QFETCH(int, answerAt);
    QFETCH(bool, runs);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    auto owned = std::make_unique<ScriptedGuard>();
    ScriptedGuard* guard = owned.get();
    guard->problem = problem;
    guard->freeAfter = freeAfter;
    guard->answerAt = answerAt;
    guard->name = dir.filePath(QStringLiteral("instance"));
    SingleInstanceOptions options;
    options.answerLimit = std::chrono::milliseconds(10);
    options.patience = std::chrono::milliseconds(1500);
    SingleInstance single(std::move(owned), options);
    QCOMPARE(single.claim(), runs);
    QCOMPARE(single.exitCode(), exitCode);
    // Only the holder of the guard clears what a dead client left, and listens.
    QCOMPARE(guard->cleared, runs);
    QCOMPARE(listens(guard->name), runs);
  }

  // The system's own guard: a second launch (another thread here, as the Windows mutex belongs to a
  // thread) cannot hold it while the first does, reaches the first through its listening name and
  // leaves once it answered.
  void systemGuardHandsOverToTheRunningClient() {
#ifndef _WIN32
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
#endif
    SingleInstance first;
    if (!first.claim()) QSKIP("a client of this user already runs on this machine");
    QSignalSpy raised(&first, &SingleInstance::activationRequested);
    SingleInstanceOptions options;
    options.patience = std::chrono::seconds(20);
    bool secondRuns = true;
    int secondExit = -1;
    QThread* later = QThread::create([&] {
      SingleInstance second(platformInstanceGuard(), options);
      secondRuns = second.claim();
      secondExit = second.exitCode();
    });
    later->start();
    // The first client answers from its event loop, as the running application does.
    QTRY_VERIFY_WITH_TIMEOUT(later->isFinished(), 30000);
    delete later;
    QVERIFY(!secondRuns);
    QCOMPARE(secondExit, 0);
    QCOMPARE(raised.count(), 1);
  }

 private:
  static bool listens(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    return socket.waitForConnected(2000);
  }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"

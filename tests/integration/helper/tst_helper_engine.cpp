// The window's engine against the real orvexproxy-helper with the stand-in sing-box. The helper
// runs as an unprivileged user here (nobody when the test is root), so that nothing it does
// reaches the machine's routes or firewall: the window's side, the protocol and the helper's
// engine are what is tested; the block has its own test in network namespaces.
#include <QLocalSocket>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "support/await.h"
#include "support/helper_process_linux.h"
#include "support/vpn_test_support.h"
#include "vpn/engine/helper_protocol_linux.h"
#include "vpn/engine/vpn_engine_helper_linux.h"
#include "vpn/killswitch/kill_switch_backend.h"

using namespace orvex;
using helper::Message;

namespace {

// A helper of the test's own, with the stand-in's behaviour chosen by `standIn` variables.
struct HelperProcess : test::HelperProcess {
  HelperProcess(const QTemporaryDir& root, const QStringList& standIn)
      : test::HelperProcess(root, QStringLiteral(ORVEX_HELPER_EXE), QStringLiteral(ORVEX_HELPER_CONFIG), standIn),
        socket(test::HelperProcess::socket()) {}
  QString socket;
};

// One request on a connection of its own, as raw lines.
QList<Message> exchange(const QString& socket, const QByteArray& bytes, int answers = 1) {
  QLocalSocket peer;
  peer.connectToServer(socket);
  if (!peer.waitForConnected(3000)) return {};
  peer.write(bytes);
  peer.flush();
  helper::LineBuffer buffer;
  QList<Message> received;
  while (received.size() < answers && peer.waitForReadyRead(5000))
    buffer.feed(peer.readAll(), [&received](const QByteArray& line) {
      if (std::optional<Message> message = helper::decode(line)) received.append(*message);
    });
  return received;
}

QString configText(const QString& host = QStringLiteral("127.0.0.1"), int port = 9) {
  return QString::fromStdString(test::sampleVpnConfig(host, port).dump());
}

}  // namespace

class TestHelperEngine : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty() && ::geteuid() == 0)
      QSKIP("setpriv is not installed (util-linux): the helper runs as nobody here");
  }

  // With nothing at the socket the connect fails at once and says how to start the helper.
  void withoutAHelperConnectingFailsAtOnce() {
    auto connection = std::make_shared<HelperConnection>(_root.filePath(QStringLiteral("absent.sock")));
    HelperVpnEngine engine(connection);
    QString message;
    try {
      test::runTask(engine.start(configText()));
    } catch (const EngineStateError& error) {
      message = error.message();
    }
    QVERIFY2(message.contains(QStringLiteral("does not answer")), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("systemctl start orvexproxy-helper.socket")));
    QCOMPARE(test::runTask(engine.status()), engine_status::disconnected);
    HelperKillSwitchBackend backend(connection);
    QCOMPARE(backend.unavailableReasonKey(), HelperKillSwitchBackend::kNoHelperKey);
    QVERIFY(!test::runTask(backend.engage({}, {})));
  }

  void connectStatusAndDisconnect() {
    HelperProcess helper(_root, {});
    auto connection = std::make_shared<HelperConnection>(helper.socket);
    HelperVpnEngine engine(connection);
    int logChanges = 0;
    QObject receiver;
    engine.watchLog(&receiver, [&logChanges] { ++logChanges; });
    test::runTask(engine.start(configText()));
    QCOMPARE(test::runTask(engine.status()), engine_status::connected);
    QTRY_VERIFY(engine.logLines().join(u'\n').contains(QStringLiteral("sing-box started")));
    QVERIFY(logChanges > 0);
    test::runTask(engine.stop());
    QCOMPARE(test::runTask(engine.status()), engine_status::disconnected);
    // Another start on the same connection.
    test::runTask(engine.start(configText()));
    QCOMPARE(test::runTask(engine.status()), engine_status::connected);
    test::runTask(engine.stop());
  }

  // The helper's start failures reach the window with the engine's own text.
  void startFailuresKeepTheirText_data() {
    QTest::addColumn<QStringList>("standIn");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("fatal line") << QStringList{"SINGBOX_STANDIN_FATAL=decode config: bad outbound"}
                                << "Could not start the VPN engine. Bad state: sing-box failed: ";
    QTest::newRow("exit during start")
        << QStringList{"SINGBOX_STANDIN_EXIT_DURING_START=3"}
        << "Could not start the VPN engine. Bad state: sing-box exited during start (code ";
  }
  void startFailuresKeepTheirText() {
    QFETCH(QStringList, standIn);
    QFETCH(QString, prefix);
    HelperProcess helper(_root, standIn);
    HelperVpnEngine engine(std::make_shared<HelperConnection>(helper.socket));
    QString message;
    try {
      test::runTask(engine.start(configText()));
    } catch (const EngineStateError& error) {
      message = error.message();
    }
    QVERIFY2(message.startsWith(prefix), qPrintable(message));
    QCOMPARE(test::runTask(engine.status()), engine_status::disconnected);
  }

  // Lines are masked in the helper: the configuration's secrets never reach the window.
  void linesLeaveTheHelperMasked() {
    HelperProcess helper(_root, {"SINGBOX_STANDIN_PRINT_SECRETS=1"});
    HelperVpnEngine engine(std::make_shared<HelperConnection>(helper.socket));
    test::runTask(engine.start(configText()));
    QTRY_VERIFY(engine.logLines().join(u'\n').contains(QStringLiteral("server rejected the handshake")));
    const QString all = engine.logLines().join(u'\n');
    QVERIFY2(!all.contains(QStringLiteral("secret-password")) && !all.contains(QStringLiteral("secret-uuid")),
             qPrintable(all));
    // What a raw peer of the same user gets is the same masked text.
    const QList<Message> answers = exchange(helper.socket, R"({"id":1,"request":"events"})"
                                                           "\n");
    QCOMPARE(answers.size(), 1);
    QVERIFY(!QString::fromStdString(answers.first().dump()).contains(QStringLiteral("secret-password")));
    test::runTask(engine.stop());
  }

  // sing-box ending on its own under the helper reaches the window as a drop with its code.
  void dropReachesTheWindow() {
    HelperProcess helper(_root, {"SINGBOX_STANDIN_EXIT_AFTER_START_MS=300", "SINGBOX_STANDIN_EXIT_CODE=7"});
    HelperVpnEngine engine(std::make_shared<HelperConnection>(helper.socket));
    QObject receiver;
    QList<int> exits;
    engine.watchExit(&receiver, [&exits](int code) { exits.append(code); });
    test::runTask(engine.start(configText()));
    QTRY_COMPARE(exits, QList<int>{7});
    QCOMPARE(test::runTask(engine.status()), engine_status::disconnected);
  }

  // Outside the protocol a peer is answered with an error, and a line past the limit ends it.
  void requestsOutsideTheProtocol_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown request") << QByteArray(R"({"id":3,"request":"exec","program":"/bin/sh"})"
                                                   "\n")
                                     << "unknown request";
    QTest::newRow("not an object") << QByteArray("[1,2,3]\n") << "not a JSON object within the limits";
    QTest::newRow("too deep") << QByteArray("{\"id\":1,\"request\":" + QByteArray(200, '[') + QByteArray(200, ']') +
                                            "}\n")
                              << "not a JSON object within the limits";
    QTest::newRow("connect without a configuration") << QByteArray(R"({"id":4,"request":"connect"})"
                                                                   "\n")
                                                     << "no configuration";
    QTest::newRow("engage with a port out of range") << QByteArray(R"({"id":5,"request":"engage","apiPort":70000})"
                                                                   "\n")
                                                     << "";
  }
  void requestsOutsideTheProtocol() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    HelperProcess helper(_root, {});
    const QList<Message> answers = exchange(helper.socket, bytes);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first()["ok"], false);
    if (!error.isEmpty()) QCOMPARE(helper::textOf(answers.first(), "message"), error);
  }

  void aLinePastTheLimitEndsTheConnection() {
    HelperProcess helper(_root, {});
    QLocalSocket peer;
    peer.connectToServer(helper.socket);
    QVERIFY(peer.waitForConnected(3000));
    const QByteArray chunk(1 << 20, 'x');
    for (int i = 0; i < 3 && peer.state() == QLocalSocket::ConnectedState; ++i) {
      peer.write(chunk);
      peer.waitForBytesWritten(5000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 10000);
    // The helper still serves others.
    QCOMPARE(exchange(helper.socket, R"({"id":1,"request":"status"})"
                                     "\n")
                 .size(),
             1);
  }

  // A helper that may not install the block says so, and the window's kill switch says it is not active.
  void versionAndAnHonestKillSwitch() {
    HelperProcess helper(_root, {});
    const QList<Message> version = exchange(helper.socket, R"({"id":1,"request":"version"})"
                                                           "\n");
    QCOMPARE(version.size(), 1);
    QCOMPARE(helper::textOf(version.first(), "engine"), QStringLiteral("1.13.3"));
    QVERIFY(!helper::textOf(version.first(), "helper").isEmpty());
    HelperKillSwitchBackend backend(std::make_shared<HelperConnection>(helper.socket));
    QCOMPARE(backend.unavailableReasonKey(), killswitch::kNeedsRightsKey);
    QVERIFY(!test::runTask(backend.engage({}, {})));
    QVERIFY(!test::runTask(backend.inspect()).present);
  }

  // Latency to the configuration's endpoints: a listening one is measured, a closed one is not.
  void latencyOfTheConfigurationsEndpoints() {
    HelperProcess helper(_root, {});
    QTcpServer open;
    QVERIFY(open.listen(QHostAddress::LocalHost));
    QTcpServer closing;
    QVERIFY(closing.listen(QHostAddress::LocalHost));
    const quint16 closed = closing.serverPort();
    closing.close();
    Message request = Message::object();
    request["id"] = 9;
    request["request"] = "latency";
    request["config"] =
        QStringLiteral(
            R"({"outbounds":[{"type":"vless","tag":"open","server":"127.0.0.1","server_port":%1},{"type":"vless","tag":"closed","server":"127.0.0.1","server_port":%2},{"type":"direct","tag":"direct"}]})")
            .arg(open.serverPort())
            .arg(closed)
            .toStdString();
    QList<Message> answers;
    QLocalSocket peer;
    peer.connectToServer(helper.socket);
    QVERIFY(peer.waitForConnected(3000));
    peer.write(helper::encode(request));
    helper::LineBuffer buffer;
    // The event loop runs while waiting, so the listener accepts.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          buffer.feed(peer.readAll(), [&answers](const QByteArray& line) {
            if (std::optional<Message> m = helper::decode(line)) answers.append(*m);
          });
          return !answers.isEmpty();
        }(),
        10000);
    const Message latencies = answers.first()["latencies"];
    QVERIFY2(latencies["open"].is_number_integer(), answers.first().dump().c_str());
    QVERIFY(latencies["closed"].is_null());
    QVERIFY(!latencies.contains("direct"));
  }

  // Started by its socket (as systemd does), the helper serves, and leaves once idle.
  void socketActivatedHelperLeavesWhenIdle() {
    const QString activate = QStandardPaths::findExecutable(QStringLiteral("systemd-socket-activate"));
    if (activate.isEmpty()) QSKIP("systemd-socket-activate is not installed (systemd)");
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("activated.sock"));
    QStringList arguments{"-l", socket, ORVEX_HELPER_EXE, "--config", ORVEX_HELPER_CONFIG, "--idle-exit", "1"};
    QString program = activate;
    if (::geteuid() == 0) {
      ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
      arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--", activate} + arguments;
      program = QStringLiteral("setpriv");
    }
    QProcess activator;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    activator.setProcessEnvironment(environment);
    activator.setProcessChannelMode(QProcess::MergedChannels);
    activator.start(program, arguments);
    QVERIFY(activator.waitForStarted(5000));
    QTRY_VERIFY(QFileInfo::exists(socket));
    const QList<Message> version = exchange(socket, R"({"id":1,"request":"version"})"
                                                    "\n");
    QCOMPARE(version.size(), 1);
    QCOMPARE(version.first()["ok"], true);
    // No window, no tunnel, no block: it is gone a second later.
    const bool finished = activator.waitForFinished(10000);
    const QByteArray output = activator.readAll();
    QVERIFY2(finished, output.constData());
    QCOMPARE(activator.exitCode(), 0);
    QVERIFY2(output.contains("listening at the socket systemd passed"), output.constData());
  }

 private:
  QTemporaryDir _root;
};

QTEST_GUILESS_MAIN(TestHelperEngine)
#include "tst_helper_engine.moc"

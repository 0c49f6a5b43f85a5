// The engine log the service shows, from the real Linux driver running the stand-in sing-box as a
// child process. Route commands only go to a recording runner.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "core/client_log.h"
#include "screens/settings/engine_log_file.h"
#include "settings/settings_service.h"
#include "support/await.h"
#include "support/vpn_test_support.h"
#include "vpn/engine/log_mask.h"
#include "vpn/engine/vpn_engine_linux.h"
#include "vpn/vpn_service.h"

using namespace orvex;

namespace {

// Runs the real service and Linux driver against a child process and checks the text that comes
// back through the service's log and error. Each test first sets SINGBOX_STANDIN_* environment
// variables, because a child process inherits them when it starts. It then builds a Client,
// changes the fake API's configuration if needed, connects and reads the lines. Most checks come
// in pairs: the hidden text must be absent, and the line around it must still be there, so an
// empty log cannot pass.
const QString kStandIn = QStringLiteral(ORVEX_SINGBOX_STANDIN);

struct Client {
  Client() {
    LinuxSingBoxOptions options = test::standInEngineOptions(root, kStandIn);
    options.termGrace = std::chrono::milliseconds(1500);
    driver = std::make_unique<VpnEngineLinux>(options, std::make_shared<test::RecordingCommandRunner>());
    vpn = std::make_unique<VpnService>(api, *settings.settings, *driver);
  }
  ~Client() {
    // The service was given a reference to the driver, so it has to go first.
    vpn.reset();
    driver.reset();
  }
  // Declared first and so destroyed last: the directory outlives the driver that works in it.
  QTemporaryDir root;
  test::FakeVpnApi api;
  test::TestSettings settings;
  std::unique_ptr<VpnEngineLinux> driver;
  std::unique_ptr<VpnService> vpn;
};

// Returns a reference into the given configuration, so assigning through it changes what the fake
// API holds. An unknown tag throws instead of adding an entry, so a mistyped tag fails the test.
nlohmann::ordered_json& outboundTagged(nlohmann::ordered_json& config, const QString& tag) {
  for (auto& outbound : config["outbounds"])
    if (outbound.value("tag", std::string()) == tag.toStdString()) return outbound;
  throw std::runtime_error("no outbound tagged " + tag.toStdString());
}

}  // namespace

class TestEngineLog : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Also clears beforehand, in case the shell that started the test had one of these variables
  // set.
  void init() { cleanup(); }
  void cleanup() {
    // The environment belongs to the whole process: a variable that a test sets but this list
    // lacks would carry over into the next test or data row.
    for (const char* name : {"SINGBOX_STANDIN_LOG_LINES", "SINGBOX_STANDIN_PRINT_SECRETS", "SINGBOX_STANDIN_FATAL",
                             "SINGBOX_STANDIN_VISIT", "SINGBOX_STANDIN_VISIT_IP"})
      qunsetenv(name);
  }

  // A secret of the configuration reaches sing-box (it is in the file the driver wrote) but never
  // the lines the service shows, though sing-box quotes it in its own lines.
  void secretsStayOutOfTheLog_data() {
    QTest::addColumn<QString>("outbound");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<int>("extraLines");
    QTest::newRow("trojan password") << QStringLiteral("Стелс § 1") << QStringLiteral("password")
                                     << QStringLiteral("tr0jan-Pa55-7f3c91") << 0;
    // Three characters of this password take two bytes each in UTF-8 (15 characters, 18 bytes), so
    // masking must also work where the two lengths differ.
    QTest::newRow("trojan password, chatty engine")
        << QStringLiteral("Стелс § 1") << QStringLiteral("password") << QStringLiteral("pw§ünïcode-42ab") << 6;
    QTest::newRow("vless uuid") << QStringLiteral("Быстрый") << QStringLiteral("uuid")
                                << QStringLiteral("1b9e4c3a-0d7f-4e2b-9a61-5c8d2f0e7a13") << 3;
  }

  void secretsStayOutOfTheLog() {
    QFETCH(QString, outbound);
    QFETCH(QString, field);
    QFETCH(QString, secret);
    QFETCH(int, extraLines);
    if (extraLines > 0) qputenv("SINGBOX_STANDIN_LOG_LINES", QByteArray::number(extraLines));
    qputenv("SINGBOX_STANDIN_PRINT_SECRETS", "1");
    Client client;
    outboundTagged(client.api.config, outbound)[field.toStdString()] = secret.toStdString();
    // Attached before connecting, so that changes made during the start are counted too.
    QSignalSpy logChanges(client.vpn.get(), &VpnService::engineLogChanged);

    test::runTask(client.vpn->connect());
    QCOMPARE(client.vpn->status().state, VpnConnectionState::connected);

    // Shows that the replaced value was really in use; otherwise the absence checks below could
    // pass for the wrong reason.
    QFile written(client.driver->configPath());
    QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(written.fileName()));
    QVERIFY(QString::fromUtf8(written.readAll()).contains(secret));

    const QStringList lines = client.vpn->engineLog();
    // With 6 extra lines this asks for at least 7, the last being the start message. With 0 it
    // still asks for one, which keeps last() below off an empty list.
    QVERIFY(lines.size() >= extraLines + 1);
    QVERIFY2(lines.last().contains(QStringLiteral("sing-box started")), qPrintable(lines.join(u'\n')));
    // The two lists are equal, so the driver's own tail holds no secret either.
    QCOMPARE(lines, client.driver->logTail().lines());
    QVERIFY(logChanges.count() >= lines.size());
    for (const QString& line : lines) QVERIFY2(!line.contains(secret), qPrintable(line));
    // The line that quoted it is still there, readable around the mask.
    QVERIFY2(lines.join(u'\n').contains(QStringLiteral("[%1]: ").arg(outbound)), qPrintable(lines.join(u'\n')));
    // Nor what QML reads.
    const QStringList shown = client.vpn->property("engineLog").toStringList();
    // Reading by name goes through the meta-object; a missing property would give an empty list
    // and fail here.
    QCOMPARE(shown, lines);
    QVERIFY(!shown.join(u'\n').contains(secret));

    test::runTask(client.vpn->disconnect());
    QCOMPARE(client.vpn->status().state, VpnConnectionState::disconnected);
    // Checked again because stopping may add lines.
    QVERIFY(!client.vpn->engineLog().join(u'\n').contains(secret));
  }

  // "Save to file" writes the lines the page shows, and the client's own, with the secrets sing-box
  // quoted masked in both.
  void savedFileIsMaskedAsThePage() {
    qputenv("SINGBOX_STANDIN_PRINT_SECRETS", "1");
    QTemporaryDir dir;
    ClientLog log;
    QVERIFY(log.start(dir.filePath(QStringLiteral("logs"))));
    Client client;
    const QString secret = QStringLiteral("tr0jan-Pa55-7f3c91");
    outboundTagged(client.api.config, QStringLiteral("Стелс § 1"))["password"] = secret.toStdString();
    QObject::connect(client.vpn.get(), &VpnService::statusEmitted, client.vpn.get(), [&](const VpnStatus&) {
      if (client.vpn->currentConfig())
        log.setMask(
            [mask = singbox::LogMask(*client.vpn->currentConfig())](const QString& line) { return mask.apply(line); });
    });
    test::runTask(client.vpn->connect());
    QCOMPARE(client.vpn->status().state, VpnConnectionState::connected);
    // A line of the client's own that quotes the secret, as a careless one might.
    qWarning("[test] the server refused %s", qPrintable(secret));

    EngineLogFile saver([&log] { return log.lines(); }, [&client] { return client.vpn->engineLog(); });
    const QString path = dir.filePath(QStringLiteral("saved.txt"));
    QCOMPARE(saver.saveTo(path), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    log.stop();
    QVERIFY2(!text.contains(secret), qPrintable(text));
    for (const QString& line : client.vpn->engineLog()) QVERIFY2(text.contains(line + u'\n'), qPrintable(line));
    QVERIFY2(text.contains(QStringLiteral("[test] the server refused [hidden]")), qPrintable(text));
    test::runTask(client.vpn->disconnect());
  }

  // A start that fails quotes sing-box's last lines in the error the home screen shows.
  void failedStartQuotesNoSecret() {
    qputenv("SINGBOX_STANDIN_PRINT_SECRETS", "1");
    qputenv("SINGBOX_STANDIN_FATAL", "start service: initialize outbound[2]: handshake refused");
    Client client;
    const QString password = QStringLiteral("tr0jan-Pa55-7f3c91");
    const QString uuid = QStringLiteral("1b9e4c3a-0d7f-4e2b-9a61-5c8d2f0e7a13");
    outboundTagged(client.api.config, QStringLiteral("Стелс § 1"))["password"] = password.toStdString();
    outboundTagged(client.api.config, QStringLiteral("Быстрый"))["uuid"] = uuid.toStdString();

    test::runTask(client.vpn->connect());
    QCOMPARE(client.vpn->status().state, VpnConnectionState::disconnected);
    // Without an error this becomes an empty string, and the checks below fail cleanly.
    const QString error = client.vpn->lastError().value_or(QString());
    QVERIFY2(error.contains(QStringLiteral("handshake refused")), qPrintable(error));
    // The fatal text set above lacks this phrase, so finding it proves that the error quotes other
    // lines as well.
    QVERIFY2(error.contains(QStringLiteral("authenticate with password")), qPrintable(error));
    const QString shown = error + u'\n' + client.vpn->engineLog().join(u'\n');
    QVERIFY2(!shown.contains(password), qPrintable(shown));
    QVERIFY2(!shown.contains(uuid), qPrintable(shown));
  }

  // sing-box logs every connection with its destination and every DNS query: none of the visited
  // names or addresses stays in the log, and the failure of that connection still reads as one.
  void visitedDestinationsStayOutOfTheLog() {
    qputenv("SINGBOX_STANDIN_VISIT", "private-clinic.example");
    qputenv("SINGBOX_STANDIN_VISIT_IP", "198.51.100.77");
    Client client;
    test::runTask(client.vpn->connect());
    QCOMPARE(client.vpn->status().state, VpnConnectionState::connected);
    // The visit may be logged after the connected state is reached. Taking the log before the
    // timeout line arrives could let the absence checks pass too early.
    QTRY_VERIFY_WITH_TIMEOUT(client.vpn->engineLog().join(u'\n').contains(QStringLiteral("i/o timeout")), 10000);

    const QString log = client.vpn->engineLog().join(u'\n');
    // Searching for the first label alone also catches a name that was only partly masked.
    QVERIFY2(!log.contains(QStringLiteral("private-clinic")), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("198.51.100.77")), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("2001:db8::853")), qPrintable(log));
    // Only the host is replaced, in both places; port, outbound and cause stay readable.
    QVERIFY2(log.contains(QStringLiteral("connection: open connection to [hidden]:443 using outbound/vless[proxy]: "
                                         "dial tcp [hidden]:443: i/o timeout")),
             qPrintable(log));
    test::runTask(client.vpn->disconnect());
  }
};

QTEST_GUILESS_MAIN(TestEngineLog)
#include "tst_engine_log.moc"

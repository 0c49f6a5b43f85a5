// The engine log the service shows, from the real Linux driver running the stand-in sing-box as a
// child process. Route commands only go to a recording runner.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "settings/settings_service.h"
#include "support/await.h"
#include "support/vpn_test_support.h"
#include "vpn/engine/vpn_engine_linux.h"
#include "vpn/vpn_service.h"

using namespace orvex;

namespace {

const QString kStandIn = QStringLiteral(ORVEX_SINGBOX_STANDIN);

struct Client {
  Client() {
    LinuxSingBoxOptions options = test::standInEngineOptions(root, kStandIn);
    options.termGrace = std::chrono::milliseconds(1500);
    driver = std::make_unique<VpnEngineLinux>(options, std::make_shared<test::RecordingCommandRunner>());
    vpn = std::make_unique<VpnService>(api, *settings.settings, *driver);
  }
  ~Client() {
    vpn.reset();
    driver.reset();
  }
  QTemporaryDir root;
  test::FakeVpnApi api;
  test::TestSettings settings;
  std::unique_ptr<VpnEngineLinux> driver;
  std::unique_ptr<VpnService> vpn;
};

nlohmann::ordered_json& outboundTagged(nlohmann::ordered_json& config, const QString& tag) {
  for (auto& outbound : config["outbounds"])
    if (outbound.value("tag", std::string()) == tag.toStdString()) return outbound;
  throw std::runtime_error("no outbound tagged " + tag.toStdString());
}

}  // namespace

class TestEngineLog : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { qunsetenv("SINGBOX_STANDIN_LOG_LINES"); }
  void cleanup() { qunsetenv("SINGBOX_STANDIN_LOG_LINES"); }

  // A secret of the configuration reaches sing-box (it is in the file the driver wrote) but never
  // the lines the service shows, whatever else sing-box wrote.
  void secretsStayOutOfTheLog_data() {
    QTest::addColumn<QString>("outbound");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<int>("extraLines");
    QTest::newRow("trojan password") << QStringLiteral("Стелс § 1") << QStringLiteral("password")
                                     << QStringLiteral("tr0jan-Pa55-7f3c91") << 0;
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
    Client client;
    outboundTagged(client.api.config, outbound)[field.toStdString()] = secret.toStdString();
    QSignalSpy logChanges(client.vpn.get(), &VpnService::engineLogChanged);

    test::runTask(client.vpn->connect());
    QCOMPARE(client.vpn->status().state, VpnConnectionState::connected);

    QFile written(client.driver->configPath());
    QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(written.fileName()));
    QVERIFY(QString::fromUtf8(written.readAll()).contains(secret));

    const QStringList lines = client.vpn->engineLog();
    QVERIFY(lines.size() >= extraLines + 1);
    QVERIFY2(lines.last().contains(QStringLiteral("sing-box started")), qPrintable(lines.join(u'\n')));
    QCOMPARE(lines, client.driver->logTail().lines());
    QVERIFY(logChanges.count() >= lines.size());
    for (const QString& line : lines) QVERIFY2(!line.contains(secret), qPrintable(line));
    // Nor what QML reads.
    const QStringList shown = client.vpn->property("engineLog").toStringList();
    QCOMPARE(shown, lines);
    QVERIFY(!shown.join(u'\n').contains(secret));

    test::runTask(client.vpn->disconnect());
    QCOMPARE(client.vpn->status().state, VpnConnectionState::disconnected);
    QVERIFY(!client.vpn->engineLog().join(u'\n').contains(secret));
  }
};

QTEST_GUILESS_MAIN(TestEngineLog)
#include "tst_engine_log.moc"

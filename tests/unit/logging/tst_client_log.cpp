// The client's own log: one file per run for the last few runs, each bounded, every line masked,
// and this run's lines in the file "Save to file" writes beside the engine's.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "core/client_log.h"
#include "screens/settings/engine_log_file.h"
#include "support/vpn_test_support.h"
#include "vpn/engine/log_mask.h"

#include <sys/stat.h>

using namespace orvex;

namespace {

QString readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<absent>");
}

int modeOf(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

QStringList previousHandlerSaw;
void previousHandler(QtMsgType, const QMessageLogContext&, const QString& message) {
  previousHandlerSaw << message;
}

}  // namespace

class TestClientLog : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Four runs leave the last three; each file holds its own run, and only this user reads them.
  void keepsTheLastRuns() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs"));
    for (int run = 1; run <= 4; ++run) {
      ClientLog log;
      QVERIFY(log.start(folder));
      qWarning("[test] run %d", run);
      log.stop();
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"client.1.log", "client.2.log", "client.log"}));
    QVERIFY(readAll(QDir(folder).filePath("client.log")).contains(QStringLiteral("[test] run 4")));
    QVERIFY(readAll(QDir(folder).filePath("client.1.log")).contains(QStringLiteral("[test] run 3")));
    QVERIFY(readAll(QDir(folder).filePath("client.2.log")).contains(QStringLiteral("[test] run 2")));
    QVERIFY(!readAll(QDir(folder).filePath("client.log")).contains(QStringLiteral("run 3")));
    QCOMPARE(modeOf(folder), 0700);
    QCOMPARE(modeOf(QDir(folder).filePath("client.log")), 0600);
    // The line carries its time, level and category before the message.
    static const QRegularExpression shape(
        QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} W default: \[test\] run 4$)"));
    QVERIFY2(shape.match(readAll(QDir(folder).filePath("client.log")).trimmed()).hasMatch(),
             qPrintable(readAll(QDir(folder).filePath("client.log"))));
  }

  // A run that logs without end fills its file up to the limit, says so, and keeps its newest
  // lines in memory.
  void oneRunIsBounded() {
    QTemporaryDir dir;
    ClientLog log;
    QVERIFY(log.start(dir.path()));
    const QString filler(200, u'x');
    for (int i = 0; i < 8000; ++i) log.append(QStringLiteral("line %1 ").arg(i) + filler);
    log.stop();
    const QString path = QDir(dir.path()).filePath("client.log");
    QVERIFY(QFileInfo(path).size() <= ClientLog::kFileLimit + 200);
    QVERIFY(QFileInfo(path).size() > ClientLog::kFileLimit - 400);
    QVERIFY(readAll(path).trimmed().endsWith(QStringLiteral("later lines of this run are not written")));
    const QStringList lines = log.lines();
    QCOMPARE(lines.size(), ClientLog::kMemoryLines);
    QVERIFY(lines.last().startsWith(QStringLiteral("line 7999 ")));
    QVERIFY(lines.first().startsWith(QStringLiteral("line 4000 ")));

    // One line without end is cut, and says by how much.
    ClientLog again;
    again.append(QString(ClientLog::kLineLimit + 500, u'y'));
    QCOMPARE(again.lines().constFirst(),
             QString(ClientLog::kLineLimit, u'y') + QStringLiteral("… (500 characters cut)"));
  }

  // Every line is masked before it is kept, in memory and in the file; the handler that was
  // there before still gets the message.
  void masksEveryLineAndPassesItOn() {
    QTemporaryDir dir;
    previousHandlerSaw.clear();
    const QtMessageHandler before = qInstallMessageHandler(&previousHandler);
    ClientLog log;
    QVERIFY(log.start(dir.path()));
    log.setMask([mask = singbox::LogMask(test::sampleVpnConfig())](const QString& line) { return mask.apply(line); });
    qWarning("[VpnEngineLinux] sing-box said: ERROR outbound/trojan[x]: password secret-password refused");
    qDebug("[test] uuid secret-uuid in a line of our own");
    log.stop();
    qInstallMessageHandler(before);
    const QString file = readAll(QDir(dir.path()).filePath("client.log"));
    const QString memory = log.lines().join(u'\n');
    for (const QString& kept : {file, memory}) {
      QVERIFY2(!kept.contains(QStringLiteral("secret-password")), qPrintable(kept));
      QVERIFY2(!kept.contains(QStringLiteral("secret-uuid")), qPrintable(kept));
      QCOMPARE(kept.count(singbox::LogMask::kHidden), 2);
      QVERIFY(kept.contains(QStringLiteral("in a line of our own")));
    }
    QCOMPARE(previousHandlerSaw.size(), 2);
  }

  // The line's own head (time, level, the client's category) is the client's and stays readable:
  // a category such as "orvex.vpn" reads like a host name to the mask of destinations, which still
  // covers the message itself.
  void keepsTheCategoryOfEachLine() {
    QTemporaryDir dir;
    const QtMessageHandler before = qInstallMessageHandler(&previousHandler);
    ClientLog log;
    QVERIFY(log.start(dir.path()));
    log.setMask([mask = singbox::LogMask(test::sampleVpnConfig())](const QString& line) { return mask.apply(line); });
    const QLoggingCategory vpn("orvex.vpn");
    qCWarning(vpn, "[reconnect] attempt failed: could not reach api.example.com");
    log.stop();
    qInstallMessageHandler(before);
    for (const QString& kept : {readAll(QDir(dir.path()).filePath("client.log")).trimmed(), log.lines().join(u'\n')}) {
      QVERIFY2(kept.contains(QStringLiteral(" W orvex.vpn: [reconnect] attempt failed: could not reach ")),
               qPrintable(kept));
      QVERIFY2(!kept.contains(QStringLiteral("api.example.com")), qPrintable(kept));
    }
  }

  // The saved file: the client's lines of this run, then the engine's, as given.
  void savedFileHoldsBothLogs() {
    QTemporaryDir dir;
    const QStringList client{"2027-01-03 08:00:00.000 D orvex.vpn: [reconnect] attempt 1"};
    const QStringList engine{"INFO[0000] sing-box started (0.05s)", "ERROR outbound/trojan[Стелс § 1]: [hidden]"};
    EngineLogFile saver([client] { return client; }, [engine] { return engine; });
    const QString path = dir.filePath(QStringLiteral("support log.txt"));
    QCOMPARE(saver.saveTo(path), QString());
    const QString text = readAll(path);
    const qsizetype clientAt = text.indexOf(QStringLiteral("== Client log of this run (1 lines) =="));
    const qsizetype engineAt = text.indexOf(QStringLiteral("== Engine log (2 lines) =="));
    QVERIFY2(clientAt > 0 && engineAt > clientAt, qPrintable(text));
    QVERIFY(text.indexOf(client[0]) > clientAt && text.indexOf(client[0]) < engineAt);
    QVERIFY(text.indexOf(engine[0]) > engineAt);
    QVERIFY(text.endsWith(engine[1] + u'\n'));

    // A folder that is not there, or no file chosen: a reason for the user, nothing written.
    QVERIFY(!saver.saveTo(dir.filePath(QStringLiteral("missing/log.txt"))).isEmpty());
    QVERIFY(!saver.saveTo(QStringLiteral("  ")).isEmpty());
    QVERIFY(EngineLogFile::suggestedPath(QDateTime(QDate(2027, 1, 3), QTime(8, 5, 12)))
                .endsWith(QStringLiteral("orvexproxy-log-20270103-080512.txt")));
  }
};

QTEST_GUILESS_MAIN(TestClientLog)
#include "tst_client_log.moc"

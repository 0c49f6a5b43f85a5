// The sing-box driver end to end with the stand-in sing-box as a real child process. Route and
// interface commands go to a recording runner: nothing here touches the machine's network.
#include <QCoro/QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include "core/async.h"
#include "support/vpn_test_support.h"
#include "vpn/engine/singbox_driver.h"
#include "vpn/engine/vpn_engine_linux.h"
#include "vpn/engine/windows_singbox_system.h"
#include "vpn/vpn_service.h"

using namespace orvex;
using nlohmann::ordered_json;
using Environment = QList<QPair<QByteArray, QByteArray>>;

namespace {

// The path comes from a build-time macro. Tests run this program directly, or link or copy it into
// an app folder under the name the driver looks for there.
const QString kStandIn = QStringLiteral(ORVEX_SINGBOX_STANDIN);
// Filled by captureMessages while that handler is installed and emptied by init() before each test
// and each data row. A test that cares about one phase only clears it again itself.
QStringList gMessages;

// While installed, this takes the place of Qt's own handler, so messages are collected and not
// printed. Type and context are dropped, which leaves checks to compare the bare text.
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& message) {
  gMessages.append(message);
}

// Gives only the nine permission bits: the mask removes the file type and the setuid, setgid and
// sticky bits. A path that cannot be examined gives -1, which equals no real mode, so a comparison
// with 0600 or 0700 then fails.
int modeOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return int(info.st_mode & 0777);
}

// A process that has ended but was not yet reaped still has its /proc entry, but its command line
// reads as empty. It therefore counts as gone here, where a kill with signal 0 would still find
// it. The first check covers the driver's processId() of 0, which means no process.
bool alive(qint64 pid) {
  if (pid <= 0) return false;
  QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
  return cmdline.open(QIODevice::ReadOnly) && !cmdline.readAll().isEmpty();
}

// Gives an empty list when the process does not exist or ends before the read, so callers check
// the size before they index.
QStringList commandLineOf(qint64 pid) {
  QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!cmdline.open(QIODevice::ReadOnly)) return {};
  QStringList args;
  // The kernel ends each argument with a NUL, so the split yields an empty piece at the end. Empty
  // pieces are skipped, which also means an argument that is truly empty would not show up.
  for (const QByteArray& arg : cmdline.readAll().split('\0'))
    if (!arg.isEmpty()) args.append(QString::fromLocal8Bit(arg));
  return args;
}

// A missing file and an empty one both give an empty string. Tests that compare the mark file with
// QString() rely on this: no file means that nothing was written.
QString readText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The default argument is evaluated anew at each call, so a test that changes its own copy of the
// sample does not affect another.
QString configText(const ordered_json& config = test::sampleVpnConfig()) {
  return QString::fromStdString(config.dump());
}

// The message of a failed start, or "" when it succeeded.
QString startFailure(SingBoxDriver& driver, const QString& config = configText()) {
  // Only EngineStateError becomes text. An exception outside that type passes through to the
  // caller, which is why tests about a cancelled start or a refused launch have a try block or a
  // throw check of their own.
  try {
    test::runTask(driver.start(config));
  } catch (const EngineStateError& e) {
    return e.message();
  }
  return {};
}

// The pids of the sing-box processes that run from `appDir`, from /proc.
QList<qint64> singBoxesFrom(const QString& appDir) {
  const QString executable = QDir(appDir).filePath(QStringLiteral("sing-box"));
  QList<qint64> pids;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    // /proc also holds folders that are not processes, such as "sys"; only names that parse as a
    // number are pids.
    if (!number) continue;
    const QStringList args = commandLineOf(pid);
    // A process that ended since the listing gives no arguments, so the size has to be tested
    // before the two elements are read.
    if (args.size() >= 2 && args.at(0) == executable && args.at(1) == QStringLiteral("run")) pids.append(pid);
  }
  return pids;
}

// Counts the sing-box processes of `appDir` every few milliseconds while it lives.
class SingBoxCensus : public QObject {
 public:
  // Sampling happens on the test's own thread, so it goes on only while an event loop runs, as
  // inside runTask or qWait. A process that lives for less than the gap between two samples can be
  // missed.
  explicit SingBoxCensus(QString appDir) : _appDir(std::move(appDir)) {
    // Keeps the highest count seen and never lowers it, so a brief overlap of two processes still
    // shows in most() after one of them has ended.
    connect(&_timer, &QTimer::timeout, this, [this] { _most = std::max(_most, int(singBoxesFrom(_appDir).size())); });
    _timer.start(10);
  }
  int most() const { return _most; }

 private:
  QString _appDir;
  QTimer _timer;
  int _most = 0;
};

void clearStandInEnvironment() {
  for (const char* name :
       {"SINGBOX_STANDIN_VERSION", "SINGBOX_STANDIN_VERSION_BROKEN", "SINGBOX_STANDIN_VERSION_DELAY_MS",
        "SINGBOX_STANDIN_START_DELAY_MS", "SINGBOX_STANDIN_NEVER_START", "SINGBOX_STANDIN_LOG_LINES",
        "SINGBOX_STANDIN_FLOOD_LINES", "SINGBOX_STANDIN_INVALID_UTF8", "SINGBOX_STANDIN_FATAL", "SINGBOX_STANDIN_PANIC",
        "SINGBOX_STANDIN_EXIT_DURING_START", "SINGBOX_STANDIN_EXIT_AFTER_START_MS", "SINGBOX_STANDIN_EXIT_CODE",
        "SINGBOX_STANDIN_IGNORE_SIGTERM", "SINGBOX_STANDIN_MARK_FILE"})
    qunsetenv(name);
}

// A Linux driver whose sing-box is the stand-in and whose commands are only recorded.
struct LinuxFixture {
  // Builds a private tree under one temporary folder and points each path the driver uses into it.
  // With `withExecutable` false the app folder stays empty, which makes the search for sing-box
  // fail.
  explicit LinuxFixture(bool withExecutable = true) {
    appDir = root.filePath(QStringLiteral("app"));
    QDir().mkpath(appDir);
    // A link is enough here, because the Linux checks look at the command line, which carries the
    // link's path.
    if (withExecutable) QFile::link(kStandIn, QDir(appDir).filePath(QStringLiteral("sing-box")));
    LinuxSingBoxOptions options;
    options.applicationDirectory = appDir;
    // Without this, a sing-box installed on the machine could be found instead, and
    // missingExecutable would depend on where it runs.
    options.searchPath = false;
    options.stateDirectory = root.filePath(QStringLiteral("run/vuzevavo"));
    // The fixture does not create this folder, so the machine's real interfaces are not what the
    // driver sees.
    options.sysClassNet = root.filePath(QStringLiteral("sys"));
    // The time between the polite signal and the forced one; stubbornProcessIsKilled has to wait
    // it out.
    options.termGrace = std::chrono::milliseconds(1500);
    stateDir = options.stateDirectory;
    // Driver and fixture share the runner, so the test can read the recorded commands, clear them
    // or slow them down while the driver uses it.
    driver = std::make_unique<VpnEngineLinux>(options, runner);
    markFile = root.filePath(QStringLiteral("mark"));
    qputenv("SINGBOX_STANDIN_MARK_FILE", markFile.toLocal8Bit());
  }
  // Declared first and so destroyed last: the driver, at the end of the list, goes away before the
  // folder with its configuration and PID file is deleted.
  QTemporaryDir root;
  QString appDir;
  QString stateDir;
  QString markFile;
  // Set by its initialiser before the constructor body runs, which needs it to build the driver.
  std::shared_ptr<test::RecordingCommandRunner> runner = std::make_shared<test::RecordingCommandRunner>();
  std::unique_ptr<VpnEngineLinux> driver;
  QString pidFile() const { return QDir(stateDir).filePath(QStringLiteral("sing-box.pid")); }
};

}  // namespace

class TestSingBoxDriver : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup();
  void startsAndStopsCleanly();
  void writesTheInboundTheVersionAccepts_data();
  void writesTheInboundTheVersionAccepts();
  void startFailures_data();
  void startFailures();
  void standInTakesLegacyFieldsAsSingBoxDoes_data();
  void standInTakesLegacyFieldsAsSingBoxDoes();
  void missingExecutable();
  void noisyOutput_data();
  void noisyOutput();
  void stopDuringStart();
  void silenceUntilTheLimit();
  void stubbornProcessIsKilled();
  void exitAfterStartIsShownAtOnce();
  void userStopIsNotADrop();
  void deathOnItsOwnIsCleanedUpAfter();
  void leftoversEndedForeignLeftAlone();
  void windowsStepsRunEndToEnd();
  void windowsLeftoverEndedOnlyWhenItIsOurs();
  void rootWithoutRuntimeDirRefusesAFolderOfAnotherUser();
  void systemRefusingTheProcess();
  void failedVersionProbeIsAskedAgain();
  void logSectionCannotHideTheStart_data();
  void logSectionCannotHideTheStart();
  void serverSwitchWhilePreparingLeavesOneSingBox();
  void disconnectWhilePreparingLeavesNone();
  void standInRefusesWhatSingBoxCannotDecode_data();
  void standInRefusesWhatSingBoxCannotDecode();
  void standInCopiesContendForTheTunName();
  void standInReloadsOnHangUp();
};

// Clears the environment although cleanup() does so too: the shell that launched the test program
// may have set one of the variables, and the first test must not see it.
void TestSingBoxDriver::init() {
  clearStandInEnvironment();
  gMessages.clear();
}

// A failed QVERIFY or QCOMPARE returns from the test at once and skips its own reset of the
// message handler. Doing it here keeps one failure from swallowing the messages of the tests that
// follow.
void TestSingBoxDriver::cleanup() {
  qInstallMessageHandler(nullptr);
  clearStandInEnvironment();
}

// The plain round trip: one start and one stop, with the files, modes, command line, commands and
// messages of each compared in full.
void TestSingBoxDriver::startsAndStopsCleanly() {
  LinuxFixture f;
  qInstallMessageHandler(captureMessages);
  QCOMPARE(startFailure(*f.driver), QString());
  QCOMPARE(test::runTask(f.driver->status()), QStringLiteral("connected"));
  // The second call must give the same answer as the first: asking for the status does not change
  // it.
  QCOMPARE(test::runTask(f.driver->status()), QStringLiteral("connected"));
  // Taken before the stop, because the driver no longer reports this pid afterwards and the check
  // that the process is gone needs it.
  const qint64 pid = f.driver->processId();
  QVERIFY(alive(pid));
  const QString config = f.driver->configPath();
  QCOMPARE(config, QDir(f.stateDir).filePath(QStringLiteral("singbox-config.json")));
  QCOMPARE(commandLineOf(pid),
           (QStringList{QDir(f.appDir).filePath(QStringLiteral("sing-box")), "run", "-c", config, "--disable-color"}));
  // Folder and file are closed to other users, so the configuration, which carries connection
  // details, can be read by the owner alone.
  QCOMPARE(modeOf(f.stateDir), 0700);
  QCOMPARE(modeOf(config), 0600);
  QCOMPARE(readText(f.pidFile()).trimmed().toLongLong(), pid);

  const ordered_json written = ordered_json::parse(readText(config).toStdString());
  QCOMPARE(written["inbounds"].size(), size_t(1));
  const ordered_json& inbound = written["inbounds"][0];
  QCOMPARE(inbound["type"], "tun");
  // This table number is the one named by the `ip route flush table 2102` commands of the cleanup.
  // If the two differed, the stop would flush a table that sing-box never used.
  QCOMPARE(inbound["iproute2_table_index"], 2102);
  QCOMPARE(inbound["iproute2_rule_index"], 9100);
  QVERIFY(!inbound.contains("sniff"));
  // Compares the text of the rule, so the order of its keys counts. ordered_json keeps them as
  // they were written; plain json would sort them and put "action" first.
  QCOMPARE(QString::fromStdString(written["route"]["rules"][0].dump()),
           QStringLiteral(R"({"inbound":"tun-in","action":"sniff"})"));
  // The start line is the newest one in the tail. Its INFO[0000] prefix also shows that the log
  // was written without timestamps and without colour codes.
  QVERIFY(f.driver->logTail().lines().last().startsWith(QStringLiteral("INFO[0000] sing-box started (")));

  test::runTask(f.driver->stop());
  qInstallMessageHandler(nullptr);
  QCOMPARE(f.driver->currentStatus(), QStringLiteral("disconnected"));
  QVERIFY(!alive(pid));
  QCOMPARE(readText(f.markFile), QStringLiteral("sigterm\n"));  // ended with SIGTERM, not killed
  QVERIFY(!QFile::exists(config));
  QVERIFY(!QFile::exists(f.pidFile()));
  // The whole list is checked, so a cleanup step that used another tool would be noticed here.
  for (const QString& command : f.runner->recorded())
    QVERIFY2(command.startsWith(QStringLiteral("ip ")), qPrintable(command));
  QVERIFY(f.runner->recorded().contains(QStringLiteral("ip -6 route flush table 2102")));

  // The message is shorter than the real command line: it leaves out "run" and "--disable-color",
  // so it cannot be compared with the arguments checked above.
  QVERIFY(gMessages.contains(QStringLiteral("[VpnEngineLinux] starting ") +
                             QDir(f.appDir).filePath(QStringLiteral("sing-box")) + QStringLiteral(" -c ") + config));
  QVERIFY(gMessages.contains(QStringLiteral("[VpnEngineLinux] tunnel up")));
  // Covers every message between the two handler changes, which means the start, the status calls
  // and the stop.
  for (const QString& message : gMessages) QVERIFY2(!message.contains(QStringLiteral("secret")), qPrintable(message));
}

// The rows lie on both sides of the change in sing-box's format. Its own error text says the
// legacy fields are deprecated in 1.11.0 and removed in 1.13.0, so 1.12.4 lies between the two,
// and there the newer form is already expected.
void TestSingBoxDriver::writesTheInboundTheVersionAccepts_data() {
  QTest::addColumn<QByteArray>("version");
  QTest::addColumn<bool>("legacyFields");
  QTest::newRow("1.10.7") << QByteArray("1.10.7") << true;
  QTest::newRow("1.12.4") << QByteArray("1.12.4") << false;
  QTest::newRow("1.13.3") << QByteArray("1.13.3") << false;
  QTest::newRow("1.14.0") << QByteArray("1.14.0") << false;
}

void TestSingBoxDriver::writesTheInboundTheVersionAccepts() {
  QFETCH(QByteArray, version);
  QFETCH(bool, legacyFields);
  qputenv("SINGBOX_STANDIN_VERSION", version);
  LinuxFixture f;
  // A backend that predates rule actions sends none.
  ordered_json config = test::sampleVpnConfig();
  // The route has no "rules" here, so any that appear in the written file were added by the
  // driver.
  config["route"] = ordered_json::parse(R"({"final":"Select"})");
  QCOMPARE(startFailure(*f.driver, configText(config)), QString());
  const ordered_json written = ordered_json::parse(readText(f.driver->configPath()).toStdString());
  // Sniffing is requested in exactly one of two places. For 1.10.7 the inbound has "sniff" and the
  // route has no rules; for 1.12.4 the inbound lacks it and the route gains rules.
  QCOMPARE(written["inbounds"][0].contains("sniff"), legacyFields);
  QCOMPARE(written["inbounds"][0].contains("endpoint_independent_nat"), legacyFields);
  QCOMPARE(written["route"].contains("rules"), !legacyFields);
  test::runTask(f.driver->stop());
}

void TestSingBoxDriver::startFailures_data() {
  QTest::addColumn<Environment>("environment");
  QTest::addColumn<QString>("message");
  QTest::addColumn<bool>("exact");
  using Env = Environment;
  const QString prefix = QStringLiteral("Could not start the VPN engine. ");
  const QString tunFatal = QStringLiteral(
      "FATAL[0000] start service: start inbound/tun[tun-in]: configure tun interface: operation not permitted");
  QTest::newRow("fatal line before the start line")
      << Env{{"SINGBOX_STANDIN_FATAL",
              "start service: start inbound/tun[tun-in]: configure tun interface: operation not permitted"}}
      << prefix + QStringLiteral("Bad state: sing-box failed: ") + tunFatal + u'\n' + tunFatal << true;
  QTest::newRow("exit with code 1 during start")
      << Env{{"SINGBOX_STANDIN_EXIT_DURING_START", "1"}}
      << prefix + QStringLiteral("Bad state: sing-box exited during start (code 1)") << true;
  QStringList quoted;
  for (int i = 81; i <= 100; ++i) quoted.append(QStringLiteral("INFO[0000] log line %1").arg(i));
  QTest::newRow("100-line log, then exit")
      << Env{{"SINGBOX_STANDIN_LOG_LINES", "100"}, {"SINGBOX_STANDIN_EXIT_DURING_START", "1"}}
      << prefix + QStringLiteral("Bad state: sing-box exited during start (code 1)\n") + quoted.join(u'\n') << true;
  QTest::newRow("go panic")
      << Env{{"SINGBOX_STANDIN_PANIC", "runtime error: invalid memory address or nil pointer dereference"}}
      << prefix + QStringLiteral(
                      "Bad state: sing-box failed: panic: runtime error: invalid memory address or nil "
                      "pointer dereference\npanic: runtime error")
      << false;
  // Without a readable version the inbound is written as current versions take it: an old
  // sing-box then refuses the rule actions with its own words instead of a current one silently
  // ignoring the legacy fields.
  QTest::newRow("unreadable version meets an old sing-box")
      << Env{{"SINGBOX_STANDIN_VERSION_BROKEN", "1"}, {"SINGBOX_STANDIN_VERSION", "1.10.7"}}
      << prefix + QStringLiteral("Bad state: sing-box failed: FATAL[0000] decode config at ") << false;
}

void TestSingBoxDriver::startFailures() {
  QFETCH(Environment, environment);
  QFETCH(QString, message);
  QFETCH(bool, exact);
  // The variables have to be in place before the start, since the child receives a copy of the
  // environment at its launch.
  for (const auto& [name, value] : environment) qputenv(name.constData(), value);
  LinuxFixture f;
  const QString failure = startFailure(*f.driver);
  if (exact)
    QCOMPARE(failure, message);
  else
    QVERIFY2(failure.startsWith(message), qPrintable(failure));
  // Whatever the reason for the failure, the driver must end in the same state as after a stop:
  // disconnected, no pid and no configuration on disk. configPath() still names the place after
  // the file is gone.
  QCOMPARE(f.driver->currentStatus(), QStringLiteral("disconnected"));
  QCOMPARE(f.driver->processId(), 0);
  QVERIFY(!QFile::exists(f.driver->configPath()));
  // The cap on the tail holds for failed starts too; the row with 100 lines is the one that
  // reaches it.
  QVERIFY(f.driver->logTail().lines().size() <= 40);
}

// This message has no "Could not start the VPN engine." prefix, unlike the failures of a sing-box
// that was found and run.
void TestSingBoxDriver::missingExecutable() {
  LinuxFixture f(false);
  QCOMPARE(startFailure(*f.driver), QStringLiteral("sing-box not found next to the app or on PATH."));
  QVERIFY(!QFile::exists(f.driver->configPath()));
  QCOMPARE(f.driver->currentStatus(), QStringLiteral("disconnected"));
  // The stop and cleanup ran before the check all the same.
  QVERIFY(f.runner->recorded().contains(QStringLiteral("ip -4 route flush table 2102")));
}

void TestSingBoxDriver::noisyOutput_data() {
  QTest::addColumn<QByteArray>("variable");
  QTest::addColumn<QByteArray>("value");
  QTest::addColumn<QString>("expectedInTail");
  // The last flood line and the start line after it must both survive in a tail of at most 40
  // lines, so the tail has to drop its oldest lines and not refuse new ones.
  QTest::newRow("flood of 50000 lines") << QByteArray("SINGBOX_STANDIN_FLOOD_LINES") << QByteArray("50000")
                                        << QStringLiteral("DEBUG[0000] flood 50000 ");
  // Bytes that are not valid UTF-8 come out as replacement characters, three of them here, and the
  // readable rest of the line is kept.
  QTest::newRow("invalid utf-8") << QByteArray("SINGBOX_STANDIN_INVALID_UTF8") << QByteArray("1")
                                 << QStringLiteral("INFO[0000] outbound/vless[proxy]: \uFFFD\uFFFD\uFFFD( broken ");
}

// The noise comes before the start line, so a start that succeeds shows that the driver read
// through all of it and still recognised the line.
void TestSingBoxDriver::noisyOutput() {
  QFETCH(QByteArray, variable);
  QFETCH(QByteArray, value);
  QFETCH(QString, expectedInTail);
  qputenv(variable.constData(), value);
  LinuxFixture f;
  QCOMPARE(startFailure(*f.driver), QString());
  QCOMPARE(f.driver->currentStatus(), QStringLiteral("connected"));
  const QStringList tail = f.driver->logTail().lines();
  QVERIFY(tail.size() <= 40);
  // Nothing from the flood may follow the start line, or the tail would no longer show how the
  // start ended.
  QVERIFY(tail.last().contains(QStringLiteral("sing-box started")));
  bool found = false;
  for (const QString& line : tail) found = found || line.startsWith(expectedInTail);
  QVERIFY2(found, qPrintable(tail.join(u'\n')));
  test::runTask(f.driver->stop());
}

// A stop after the launch, before the start line, ends that start as cancelled at once: no
// error of a start that the user called off, and no wait for the start limit.
void TestSingBoxDriver::stopDuringStart() {
  // Three cases follow on one driver: a direct stop, a disconnect through the service, and a
  // second start that overtakes the first.
  qputenv("SINGBOX_STANDIN_NEVER_START", "1");
  LinuxFixture f;
  // Far beyond the test's own time out: only a cancel can end the start in time.
  f.driver->setStartLimit(std::chrono::minutes(30));
  // The task is kept and not awaited. A QCoro task runs at once up to its first wait, so the start
  // is under way while the test goes on to stop it.
  auto pending = f.driver->start(configText());
  QTRY_VERIFY_WITH_TIMEOUT(f.driver->processId() != 0, 5000);
  const qint64 pid = f.driver->processId();
  test::runTask(f.driver->stop());
  // The process goes at once; its exit is not taken for a start failure.
  QVERIFY(!alive(pid));
  QCOMPARE(f.driver->currentStatus(), QStringLiteral("disconnected"));
  QTRY_VERIFY_WITH_TIMEOUT(pending.isReady(), 5000);
  bool cancelled = false;
  try {
    // Running the finished task hands over its exception. Had the start ended normally, neither
    // catch would run and `cancelled` would stay false.
    test::runTask(std::move(pending));
  } catch (const EngineStartCancelled&) {
    cancelled = true;
  } catch (const EngineStateError& e) {
    QFAIL(qPrintable(e.message()));
  }
  QVERIFY(cancelled);
  QCOMPARE(f.driver->currentStatus(), QStringLiteral("disconnected"));

  // Through the service: the user's disconnect while sing-box starts leaves no error behind,
  // and a newer start overtaking one that waits cancels it the same way.
  test::FakeVpnApi api;
  test::TestSettings settings;
  // Declared after the fixture, the API and the settings it refers to, so it is destroyed before
  // them.
  VpnService service(api, *settings.settings, *f.driver);
  auto connecting = service.connect();
  QTRY_VERIFY_WITH_TIMEOUT(f.driver->processId() != 0, 5000);
  test::runTask(service.disconnect());
  QTRY_VERIFY_WITH_TIMEOUT(connecting.isReady(), 5000);
  // The connect must end without an exception: the service keeps the driver's cancellation to
  // itself, and the checks below show that it leaves no error text either.
  test::runTask(std::move(connecting));
  QCOMPARE(service.status(), kIdleVpnStatus);
  QVERIFY2(!service.lastError(), qPrintable(service.lastError().value_or(QString())));

  auto first = f.driver->start(configText());
  QTRY_VERIFY_WITH_TIMEOUT(f.driver->processId() != 0, 5000);
  // The first process already has its own copy of the environment and stays silent. Only the
  // process launched for the second start sees the variable gone, so only that one can come up.
  qunsetenv("SINGBOX_STANDIN_NEVER_START");
  auto second = f.driver->start(configText());
  QTRY_VERIFY_WITH_TIMEOUT(first.isReady(), 5000);
  // The overtaken start is checked first; the second is then awaited and has to succeed on its
  // own.
  QVERIFY_THROWS_EXCEPTION(EngineStartCancelled, test::runTask(std::move(first)));
  test::runTask(std::move(second));
  QCOMPARE(f.driver->currentStatus(), QStringLiteral("connected"));
  test::runTask(f.driver->stop());
}

// Waits out the real limit of 15 s, as no shorter one is set here.
void TestSingBoxDriver::silenceUntilTheLimit() {
  qputenv("SINGBOX_STANDIN_NEVER_START", "1");
  LinuxFixture f;
  QElapsedTimer timer;
  timer.start();
  // The quoted log line contains the word "started", but it reports the inbound and not the
  // service. It must not pass for the start line, otherwise this start would count as a success.
  QCOMPARE(startFailure(*f.driver),
           QStringLiteral("Could not start the VPN engine. TimeoutException: sing-box did not report \"started\" in 15 "
                          "s\nINFO[0000] inbound/tun[tun-in]: started at orvex-tun (standin: no device created)"));
  qInfo() << "start limit reached after" << timer.elapsed() << "ms";
  QCOMPARE(f.driver->currentStatus(), QStringLiteral("disconnected"));
  QCOMPARE(f.driver->processId(), 0);
  // The process that ran into the limit was ended politely, so a real sing-box would have had the
  // chance to remove its routes.
  QCOMPARE(readText(f.markFile), QStringLiteral("sigterm\n"));
}

// With SIGTERM ignored the stop has to wait for the fixture's grace of 1.5 s and then force the
// end.
void TestSingBoxDriver::stubbornProcessIsKilled() {
  qputenv("SINGBOX_STANDIN_IGNORE_SIGTERM", "1");
  LinuxFixture f;
  QCOMPARE(startFailure(*f.driver), QString());
  const qint64 pid = f.driver->processId();
  test::runTask(f.driver->stop());
  QVERIFY(!alive(pid));
  QCOMPARE(readText(f.markFile), QString());  // never closed by itself: SIGKILL ended it
}

void TestSingBoxDriver::exitAfterStartIsShownAtOnce() {
  qputenv("SINGBOX_STANDIN_EXIT_AFTER_START_MS", "300");
  qputenv("SINGBOX_STANDIN_EXIT_CODE", "3");
  LinuxFixture f;
  test::FakeVpnApi api;
  test::TestSettings settings;
  VpnService service(api, *settings.settings, *f.driver);
  // The spy has to exist before the connect, or an early drop would go uncounted.
  QSignalSpy dropped(&service, &VpnService::tunnelDropped);
  test::runTask(service.connect());
  QCOMPARE(service.status().state, VpnConnectionState::connected);
  QVERIFY(!service.lastError());
  // Shown as soon as the process is gone, without waiting for a synchronisation.
  QTRY_COMPARE_WITH_TIMEOUT(service.status(), kIdleVpnStatus, 5000);
  QCOMPARE(f.driver->currentStatus(), QStringLiteral("disconnected"));
  QVERIFY(!QFile::exists(f.driver->configPath()));
  // Exactly one signal, although the end of the process changes the status of both the driver and
  // the service.
  QCOMPARE(dropped.count(), 1);
  QVERIFY2(service.lastError() && service.lastError()->contains(QStringLiteral("exit code 3")),
           qPrintable(service.lastError().value_or(QStringLiteral("<none>"))));
  // The log lines sing-box wrote before it ended stay with the driver.
  QVERIFY(!f.driver->logTail().excerpt().isEmpty());
  // A synchronisation after the drop finds nothing new and must not bring the old state back.
  test::runTask(service.syncWithNative());
  QCOMPARE(service.status(), kIdleVpnStatus);
  // Longer than a second, so a connection clock that was still running would show more than zero
  // by now.
  QTest::qWait(1200);
  QCOMPARE(service.status().elapsed, std::chrono::milliseconds(0));
}

// A stop the user asked for is not a drop.
void TestSingBoxDriver::userStopIsNotADrop() {
  LinuxFixture f;
  test::FakeVpnApi api;
  test::TestSettings settings;
  VpnService service(api, *settings.settings, *f.driver);
  QSignalSpy dropped(&service, &VpnService::tunnelDropped);
  test::runTask(service.connect());
  QCOMPARE(service.status().state, VpnConnectionState::connected);
  // Kept from before the disconnect, to check afterwards that this very process has gone.
  const qint64 pid = f.driver->processId();
  QVERIFY(pid > 0);
  test::runTask(service.disconnect());
  QCOMPARE(service.status(), kIdleVpnStatus);
  QVERIFY(!alive(pid));
  QCOMPARE(dropped.count(), 0);
  QVERIFY(!service.lastError());
}

// A sing-box killed outright runs none of its own cleanup: its routes and rules (the IPv6
// "unreachable" one among them) are removed as the stop removes them, without waiting for a start.
void TestSingBoxDriver::deathOnItsOwnIsCleanedUpAfter() {
  LinuxFixture f;
  QCOMPARE(startFailure(*f.driver), QString());
  const qint64 pid = f.driver->processId();
  QVERIFY(pid > 0);
  // The start has already recorded the same cleanup commands. Without clearing them, the wait
  // below would be satisfied at once by the old entries.
  f.runner->commands.clear();
  QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
  // The wait ends with the IPv6 flush. The checks below use one snapshot and wait no longer, so
  // they rest on the other steps being done by then.
  QTRY_VERIFY_WITH_TIMEOUT(f.runner->recorded().contains(QStringLiteral("ip -6 route flush table 2102")), 5000);
  const QStringList recorded = f.runner->recorded();
  QVERIFY(recorded.contains(QStringLiteral("ip -4 route flush table 2102")));
  QVERIFY2(std::any_of(recorded.cbegin(), recorded.cend(),
                       [](const QString& command) { return command.contains(QStringLiteral(" rule show")); }),
           qPrintable(recorded.join(u'\n')));
  QCOMPARE(f.driver->currentStatus(), QStringLiteral("disconnected"));
  QVERIFY(!QFile::exists(f.driver->configPath()));
}

// A process counts as a leftover only if the PID file names it and it runs this client's
// configuration. Each half is tested: first the PID file names the wrong process, then the right
// one.
void TestSingBoxDriver::leftoversEndedForeignLeftAlone() {
  LinuxFixture f;
  // What an earlier run left: its configuration and a sing-box running it, plus another user's
  // sing-box with a configuration of its own.
  QVERIFY(singbox::writeOwnerOnlyFile(
      f.stateDir, QStringLiteral("singbox-config.json"),
      QByteArray::fromStdString(singbox::buildDesktopConfig(configText(), singbox::tunInbound(true), true))));
  const QString foreignConfig = f.root.filePath(QStringLiteral("foreign.json"));
  QVERIFY(QFile::copy(f.driver->configPath(), foreignConfig));
  QProcess leftover;
  // Both processes run the same program with the same kind of arguments. Only the configuration
  // path tells them apart.
  leftover.start(kStandIn, {"run", "-c", f.driver->configPath(), "--disable-color"});
  QProcess foreign;
  foreign.start(kStandIn, {"run", "-c", foreignConfig, "--disable-color"});
  QVERIFY(leftover.waitForStarted() && foreign.waitForStarted());
  // Each read empties the pipe, so the pieces are collected here; the start line could otherwise
  // be split between two reads and never be found.
  QByteArray leftoverLog;
  QTRY_VERIFY((leftoverLog += leftover.readAllStandardError()).contains("sing-box started"));

  // A PID file that names another program's process: that process is left alone.
  QVERIFY(
      singbox::writeOwnerOnlyFile(f.stateDir, QStringLiteral("sing-box.pid"), QByteArray::number(foreign.processId())));
  // Nothing is ended: the foreign process is named by the file but runs another configuration, and
  // the leftover runs ours but is not named.
  test::runTask(f.driver->stop());
  QVERIFY(alive(foreign.processId()));
  QVERIFY(alive(leftover.processId()));

  // Now the file names the real leftover, so the next start has to end it before launching its
  // own. The new process uses the same folder and could not take the TUN name otherwise.
  QVERIFY(singbox::writeOwnerOnlyFile(f.stateDir, QStringLiteral("sing-box.pid"),
                                      QByteArray::number(leftover.processId())));
  QCOMPARE(startFailure(*f.driver), QString());
  QTRY_COMPARE(leftover.state(), QProcess::NotRunning);
  QCOMPARE(leftover.exitCode(), 0);  // SIGTERM, so it could remove its routes
  QVERIFY(alive(foreign.processId()));
  test::runTask(f.driver->stop());
  QVERIFY(alive(foreign.processId()));
  // The driver never ends this process, so the test does.
  foreign.terminate();
  QVERIFY(foreign.waitForFinished(5000));
}

// Every file below `root`, relative to it.
QStringList filesBelow(const QString& root) {
  QStringList files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files.append(QDir(root).relativeFilePath(it.next()));
  files.sort();
  return files;
}

// The elevated sing-box.exe reads its configuration from the client's pipe: nothing of it, nor
// its pid, is ever written where the user's unelevated programs could replace it.
void TestSingBoxDriver::windowsStepsRunEndToEnd() {
  QTemporaryDir root;
  const QString appDir = root.filePath(QStringLiteral("app"));
  QDir().mkpath(appDir);
  QVERIFY(QFile::link(kStandIn, QDir(appDir).filePath(QStringLiteral("sing-box.exe"))));
  auto runner = std::make_shared<test::RecordingCommandRunner>();
  SingBoxDriver driver(std::make_unique<WindowsSingBoxSystem>(appDir), runner);
  qInstallMessageHandler(captureMessages);
  // The stand-in refuses an empty or unreadable input as sing-box does, so "connected" means it
  // decoded the whole configuration from the pipe.
  QCOMPARE(startFailure(driver), QString());
  QCOMPARE(driver.configPath(), QString());
  QCOMPARE(driver.currentStatus(), QStringLiteral("connected"));
  const qint64 pid = driver.processId();
  QCOMPARE(commandLineOf(pid).mid(1), (QStringList{"run", "-c", "stdin", "--disable-color"}));
  QCOMPARE(filesBelow(root.path()), QStringList{QStringLiteral("app/sing-box.exe")});
  test::runTask(driver.stop());
  qInstallMessageHandler(nullptr);
  QVERIFY(!alive(pid));
  QCOMPARE(filesBelow(root.path()), QStringList{QStringLiteral("app/sing-box.exe")});

  // No command that names sing-box.exe: that would end every user's and every tool's.
  const QStringList stopSteps{"route delete 0.0.0.0 mask 128.0.0.0", "route delete 128.0.0.0 mask 128.0.0.0",
                              "netsh interface ip set interface orvex-tun admin=disable"};
  QCOMPARE(runner->recorded(), stopSteps + stopSteps + stopSteps);
  QVERIFY(gMessages.contains(QStringLiteral("[VpnEngineWindows] starting ") +
                             QDir(appDir).filePath(QStringLiteral("sing-box.exe")) + QStringLiteral(" -c stdin")));
  QVERIFY(gMessages.contains(QStringLiteral("[VpnEngineWindows] tunnel up")));
}

// The sing-box.exe this run launched is tied to the client; one that outlived the driver's handle
// is ended by the pid kept in memory, and only while that pid still runs this client's own
// sing-box.exe; another copy of sing-box.exe on the machine is never touched.
void TestSingBoxDriver::windowsLeftoverEndedOnlyWhenItIsOurs() {
  QTemporaryDir root;
  const QString appDir = root.filePath(QStringLiteral("app"));
  const QString otherDir = root.filePath(QStringLiteral("other-tool"));
  QVERIFY(QDir().mkpath(appDir) && QDir().mkpath(otherDir));
  // Copies rather than links: the system reports a process's program by its real path.
  const QString ours = QDir(appDir).filePath(QStringLiteral("sing-box.exe"));
  const QString theirs = QDir(otherDir).filePath(QStringLiteral("sing-box.exe"));
  QVERIFY(QFile::copy(kStandIn, ours) && QFile::copy(kStandIn, theirs));
  auto processes = std::make_shared<test::ProcProcessTable>();
  auto runner = std::make_shared<test::RecordingCommandRunner>();
  SingBoxDriver driver(std::make_unique<WindowsSingBoxSystem>(appDir, processes), runner);
  auto& system = static_cast<WindowsSingBoxSystem&>(driver.system());
  QCOMPARE(startFailure(driver), QString());
  QCOMPARE(system.launchedPid(), driver.processId());
  // Tied to the client, so that it ends however the client ends.
  QCOMPARE(processes->tied, QList<qint64>{driver.processId()});

  // Another tool's sing-box.exe, with a configuration of its own.
  const QString config = root.filePath(QStringLiteral("standalone.json"));
  {
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(singbox::buildDesktopConfig(configText(), singbox::tunInbound(true), true)));
  }
  QProcess foreign;
  foreign.start(theirs, {"run", "-c", config, "--disable-color"});
  QVERIFY(foreign.waitForStarted());
  test::runTask(driver.stop());
  QCOMPARE(system.launchedPid(), qint64(0));

  // A tie the system refuses is said, not hidden; the tunnel still comes up.
  processes->canTie = false;
  gMessages.clear();
  qInstallMessageHandler(captureMessages);
  QCOMPARE(startFailure(driver), QString());
  QVERIFY(alive(foreign.processId()));
  QVERIFY(gMessages.contains(QStringLiteral("[VpnEngineWindows] sing-box (pid %1) could not be tied to the client; "
                                            "it is ended at disconnect or quit")
                                 .arg(driver.processId())));
  processes->canTie = true;
  qInstallMessageHandler(nullptr);
  test::runTask(driver.stop());

  // A pid that now names the other tool's process (a reused pid): left alone.
  system.processLaunched(foreign.processId(), {});
  test::runTask(system.endLeftovers(*runner));
  QVERIFY(alive(foreign.processId()));

  // Our own sing-box.exe that outlived its handle: ended before the next start.
  const QString leftoverConfig = root.filePath(QStringLiteral("earlier/config.json"));
  QVERIFY(QDir().mkpath(QFileInfo(leftoverConfig).absolutePath()) && QFile::copy(config, leftoverConfig));
  QProcess leftover;
  leftover.start(ours, {"run", "-c", leftoverConfig, "--disable-color"});
  QVERIFY(leftover.waitForStarted());
  system.processLaunched(leftover.processId(), {});
  QCOMPARE(startFailure(driver), QString());
  QTRY_COMPARE(leftover.state(), QProcess::NotRunning);
  QVERIFY(alive(foreign.processId()));
  QVERIFY(!runner->recorded().join(u'\n').contains(QStringLiteral("sing-box.exe")));
  test::runTask(driver.stop());
  foreign.terminate();
  QVERIFY(foreign.waitForFinished(5000));
}

// Under sudo or pkexec there is no runtime directory. Another local user may have made the folder
// root's configuration goes to before root's first connect: it is refused with a message that
// says so, and nothing is written into it.
void TestSingBoxDriver::rootWithoutRuntimeDirRefusesAFolderOfAnotherUser() {
  // Giving a folder to another user needs root, and so does the path of the driver that is tested
  // here.
  if (::geteuid() != 0) QSKIP("a root run needs this test to run as root");
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  qunsetenv("XDG_RUNTIME_DIR");
  // Puts the variable back however the test ends, a failed check included. If it was unset or
  // empty before, it stays unset.
  const auto restore = qScopeGuard([runtime] {
    if (!runtime.isEmpty()) qputenv("XDG_RUNTIME_DIR", runtime);
  });
  QTemporaryDir root;
  LinuxSingBoxOptions options = test::standInEngineOptions(root, kStandIn);
  // With no folder given, the driver has to choose one itself, as it would in real use. The base
  // set next keeps that choice inside the temporary folder.
  options.stateDirectory.clear();
  options.rootRuntimeBase = root.filePath(QStringLiteral("run"));
  const QString planted = root.filePath(QStringLiteral("run/vuzevavo"));
  QVERIFY(QDir().mkpath(planted));
  const uid_t nobody = 65534;
  QCOMPARE(::chown(QFile::encodeName(planted).constData(), nobody, nobody), 0);
  // What mkpath creates depends on the umask, so the mode is set outright. The later check for
  // 0755 then shows that the refusal left the folder unchanged.
  QCOMPARE(::chmod(QFile::encodeName(planted).constData(), 0755), 0);
  auto runner = std::make_shared<test::RecordingCommandRunner>();
  VpnEngineLinux driver(options, runner);
  // Building the driver already settles on the planted path. The refusal comes only with the
  // start.
  QCOMPARE(driver.configPath(), QDir(planted).filePath(QStringLiteral("singbox-config.json")));

  const QString failure = startFailure(driver);
  QVERIFY2(failure.contains(QStringLiteral("belongs to another user (uid 65534)")), qPrintable(failure));
  QVERIFY2(failure.contains(planted), qPrintable(failure));
  // Hidden and system entries are listed too, so even a temporary dot file would be found.
  QCOMPARE(QDir(planted).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
           QStringList());
  QCOMPARE(modeOf(planted), 0755);

  // Without the planted folder, root makes its own, closed to everyone else.
  QVERIFY(QDir(planted).removeRecursively());
  // The same driver is used again: the owner is checked at each start, so the earlier refusal is
  // not remembered.
  QCOMPARE(startFailure(driver), QString());
  QCOMPARE(modeOf(planted), 0700);
  QCOMPARE(QFileInfo(planted).ownerId(), 0u);
  QCOMPARE(modeOf(driver.configPath()), 0600);
  test::runTask(driver.stop());
}

void TestSingBoxDriver::systemRefusingTheProcess() {
  QTemporaryDir root;
  const QString appDir = root.filePath(QStringLiteral("app"));
  QDir().mkpath(appDir);
  QFile notRunnable(QDir(appDir).filePath(QStringLiteral("sing-box.exe")));
  QVERIFY(notRunnable.open(QIODevice::WriteOnly));
  notRunnable.write("not a program");
  notRunnable.close();
  SingBoxDriver driver(std::make_unique<WindowsSingBoxSystem>(appDir),
                       std::make_shared<test::RecordingCommandRunner>());
  bool launchError = false;
  try {
    test::runTask(driver.start(configText()));
  } catch (const EngineLaunchError&) {
    launchError = true;
  }
  QVERIFY(launchError);
  // It keeps its own kind, and the engine is not left "connecting".
  QCOMPARE(driver.currentStatus(), QStringLiteral("disconnected"));
  QCOMPARE(filesBelow(root.path()), QStringList{QStringLiteral("app/sing-box.exe")});
}

void TestSingBoxDriver::failedVersionProbeIsAskedAgain() {
  // The first `sing-box version` fails (a virus scan holding the first run up, say): that start
  // writes the current form, which an old sing-box refuses.
  qputenv("SINGBOX_STANDIN_VERSION", "1.10.7");
  qputenv("SINGBOX_STANDIN_VERSION_BROKEN", "1");
  LinuxFixture f;
  // A backend that predates rule actions sends none.
  ordered_json config = test::sampleVpnConfig();
  config["route"] = ordered_json::parse(R"({"final":"Select"})");
  QVERIFY(startFailure(*f.driver, configText(config)).contains(QStringLiteral("unknown field \"action\"")));
  // The next connect asks again and writes what this version accepts.
  qunsetenv("SINGBOX_STANDIN_VERSION_BROKEN");
  QCOMPARE(startFailure(*f.driver, configText(config)), QString());
  const ordered_json written = ordered_json::parse(readText(f.driver->configPath()).toStdString());
  QVERIFY(written["inbounds"][0].contains("sniff"));
  QVERIFY(!written["route"].contains("rules"));
  QCOMPARE(f.driver->currentStatus(), QStringLiteral("connected"));
  test::runTask(f.driver->stop());
}

// Real sing-box from 1.13.1 on still decodes the legacy inbound fields and then ignores them: no
// FATAL, the stand-in starts as it does.
void TestSingBoxDriver::standInTakesLegacyFieldsAsSingBoxDoes_data() {
  QTest::addColumn<QByteArray>("version");
  QTest::newRow("1.12.25") << QByteArray("1.12.25");
  QTest::newRow("1.13.2") << QByteArray("1.13.2");
  QTest::newRow("1.13.3") << QByteArray("1.13.3");
}

void TestSingBoxDriver::standInTakesLegacyFieldsAsSingBoxDoes() {
  QFETCH(QByteArray, version);
  const std::string text = singbox::buildDesktopConfig(configText(), singbox::tunInbound(false), false);
  QTemporaryDir root;
  const QString path = root.filePath(QStringLiteral("legacy.json"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(text));
  file.close();
  QProcess standIn;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("SINGBOX_STANDIN_VERSION"), QString::fromLatin1(version));
  standIn.setProcessEnvironment(environment);
  standIn.setProcessChannelMode(QProcess::MergedChannels);
  standIn.start(kStandIn, {QStringLiteral("run"), QStringLiteral("-c"), path, QStringLiteral("--disable-color")});
  QByteArray output;
  const bool started = QTest::qWaitFor(
      [&] {
        output += standIn.readAll();
        return output.contains("sing-box started") || standIn.state() == QProcess::NotRunning;
      },
      5000);
  standIn.kill();
  standIn.waitForFinished(2000);
  QVERIFY2(started && output.contains("sing-box started"), output.constData());
  QVERIFY2(!output.contains("FATAL"), output.constData());
}

// Taken over as they stand, these sections would hide the start line from the driver: by silence,
// by a level above info, by sending it to a file, or by changing its prefix.
void TestSingBoxDriver::logSectionCannotHideTheStart_data() {
  QTest::addColumn<QString>("log");
  QTest::newRow("disabled") << R"({"disabled":true})";
  QTest::newRow("level warn") << R"({"level":"warn"})";
  QTest::newRow("level error") << R"({"level":"error"})";
  // The %1 is replaced with a path in the fixture's folder, which lets the test check that no such
  // file was made.
  QTest::newRow("output to a file") << R"({"level":"info","output":"%1"})";
  QTest::newRow("timestamps") << R"({"level":"info","timestamp":true})";
}

void TestSingBoxDriver::logSectionCannotHideTheStart() {
  QFETCH(QString, log);
  LinuxFixture f;
  // Waiting out the full 15 s says nothing more than 5 s does.
  f.driver->setStartLimit(std::chrono::seconds(5));
  const QString logFile = f.root.filePath(QStringLiteral("box.log"));
  ordered_json config = test::sampleVpnConfig();
  // Only one row contains %1. For the others arg() returns the text unchanged and Qt prints a
  // warning.
  config["log"] = ordered_json::parse(log.arg(logFile).toStdString());
  QCOMPARE(startFailure(*f.driver, configText(config)), QString());
  QCOMPARE(f.driver->currentStatus(), QStringLiteral("connected"));
  QVERIFY2(f.driver->logTail().lines().last().startsWith(QStringLiteral("INFO[0000] sing-box started (")),
           qPrintable(f.driver->logTail().lines().join(u'\n')));
  QVERIFY(!QFile::exists(logFile));
  test::runTask(f.driver->stop());
}

void TestSingBoxDriver::serverSwitchWhilePreparingLeavesOneSingBox() {
  // Cleanup commands and the first version probe outlast the configuration request, so the
  // switch's restart overtakes the first start while it still prepares.
  qputenv("SINGBOX_STANDIN_VERSION_DELAY_MS", "1500");
  LinuxFixture f;
  // Each recorded command now takes 100 ms, which stretches the preparation so that the second
  // request can arrive in the middle of it.
  f.runner->delay = std::chrono::milliseconds(100);
  test::FakeVpnApi api;
  test::TestSettings settings;
  VpnService service(api, *settings.settings, *f.driver);
  SingBoxCensus census(f.appDir);

  auto first = service.connect();
  // The first recorded command shows that the first start has begun to prepare; the switch comes
  // before any sing-box is launched.
  QTRY_VERIFY(!f.runner->commands.isEmpty());
  test::runTask(service.changeServer(QStringLiteral("Стелс § 1")));
  QCOMPARE(service.status().state, VpnConnectionState::connected);
  // The overtaken connect may end normally or with an exception, and both are accepted. What
  // counts is the state it leaves behind.
  try {
    test::runTask(std::move(first));
  } catch (...) {
  }
  // Long enough for a start that was overtaken to have launched its sing-box if it were going to.
  QTest::qWait(2500);
  QCOMPARE(service.status().state, VpnConnectionState::connected);
  // The pid in /proc, the driver's own and the one in the PID file must agree. An overtaken start
  // that still wrote its pid would break the last of these.
  const QList<qint64> running = singBoxesFrom(f.appDir);
  QCOMPARE(running, QList<qint64>{f.driver->processId()});
  QCOMPARE(readText(f.pidFile()).trimmed().toLongLong(), f.driver->processId());
  // Looks back over the whole run, so two processes that overlapped for a while would be caught
  // even if one had ended by now.
  QCOMPARE(census.most(), 1);

  // A later connect and disconnect leave nothing behind either.
  test::runTask(service.disconnect());
  QCOMPARE(singBoxesFrom(f.appDir), QList<qint64>{});
  test::runTask(service.connect());
  QCOMPARE(singBoxesFrom(f.appDir).size(), 1);
  test::runTask(service.disconnect());
  QTest::qWait(300);
  QCOMPARE(singBoxesFrom(f.appDir), QList<qint64>{});
  QCOMPARE(census.most(), 1);
  QCOMPARE(service.status(), kIdleVpnStatus);
}

void TestSingBoxDriver::disconnectWhilePreparingLeavesNone() {
  // 800 ms for the version and 400 ms before the start line give the disconnect and the
  // synchronisations time to fall inside the start.
  qputenv("SINGBOX_STANDIN_VERSION_DELAY_MS", "800");
  qputenv("SINGBOX_STANDIN_START_DELAY_MS", "400");
  LinuxFixture f;
  f.runner->delay = std::chrono::milliseconds(100);
  test::FakeVpnApi api;
  test::TestSettings settings;
  VpnService service(api, *settings.settings, *f.driver);
  SingBoxCensus census(f.appDir);
  // The root state's synchronisation, faster than its real period.
  QTimer sync;
  QObject::connect(&sync, &QTimer::timeout, &service,
                   [&service] { startWithoutWaiting(service.syncWithNative(), QStringLiteral("[sync]")); });
  // About every 50 ms a synchronisation runs into the connect and the disconnect, and none of them
  // may revive the connection or record an error.
  sync.start(50);

  auto pending = service.connect();
  QTRY_VERIFY(!f.runner->commands.isEmpty());
  test::runTask(service.disconnect());
  try {
    test::runTask(std::move(pending));
  } catch (...) {
  }
  // Longer than both delays and the slowed commands together, so a start that had survived the
  // disconnect would have launched by now.
  QTest::qWait(2000);
  sync.stop();
  QCOMPARE(service.status(), kIdleVpnStatus);
  QCOMPARE(f.driver->currentStatus(), QStringLiteral("disconnected"));
  QCOMPARE(singBoxesFrom(f.appDir), QList<qint64>{});
  // Zero, and not just zero at the end: no sing-box was seen running at any sample.
  QCOMPARE(census.most(), 0);
  QVERIFY(!service.lastError());
}

void TestSingBoxDriver::standInRefusesWhatSingBoxCannotDecode_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("error");
  QTest::newRow("outbounds as an object")
      << "outbounds"
      << R"({"type":"direct","tag":"direct"})"
      << "outbounds: json: cannot unmarshal object into Go value of type []option.Outbound";
  QTest::newRow("selector members as a text")
      << "selector"
      << R"("Быстрый")"
      << "outbounds[0].outbounds: json: cannot unmarshal string into Go value of type []string";
  QTest::newRow("numeric tag") << "tag"
                               << "7"
                               << "outbounds[2].tag: json: cannot unmarshal number into Go value of type string";
  QTest::newRow("log as a text") << "log"
                                 << R"("debug")"
                                 << "log: json: cannot unmarshal string into Go value of type option.LogOptions";
  QTest::newRow("unknown top-level field") << "top"
                                           << "true"
                                           << R"(unknown field "colour")";
  QTest::newRow("unknown log field") << "logField"
                                     << "true"
                                     << R"(log.unknown field "colour")";
}

void TestSingBoxDriver::standInRefusesWhatSingBoxCannotDecode() {
  QFETCH(QString, field);
  QFETCH(QString, value);
  QFETCH(QString, error);
  QTemporaryDir dir;
  ordered_json config = ordered_json::parse(singbox::buildDesktopConfig(configText(), singbox::tunInbound(true), true));
  const ordered_json bad = ordered_json::parse(value.toStdString());
  if (field == QStringLiteral("outbounds")) config["outbounds"] = bad;
  if (field == QStringLiteral("selector")) config["outbounds"][0]["outbounds"] = bad;
  if (field == QStringLiteral("tag")) config["outbounds"][2]["tag"] = bad;
  if (field == QStringLiteral("log")) config["log"] = bad;
  if (field == QStringLiteral("top")) config["colour"] = bad;
  if (field == QStringLiteral("logField")) config["log"]["colour"] = bad;
  const QString path = dir.filePath(QStringLiteral("config.json"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(config.dump(2)));
  file.close();

  QProcess standIn;
  standIn.start(kStandIn, {"run", "-c", path, "--disable-color"});
  QVERIFY(standIn.waitForFinished(5000));
  QCOMPARE(standIn.exitStatus(), QProcess::NormalExit);
  QCOMPARE(standIn.exitCode(), 1);
  // The whole of stderr is compared, so this one line must be all it says.
  QCOMPARE(QString::fromUtf8(standIn.readAllStandardError()),
           QStringLiteral("FATAL[0000] decode config at %1: %2\n").arg(path, error));
  QCOMPARE(standIn.readAllStandardOutput(), QByteArray());
}

namespace {

QString writeDesktopConfig(const QTemporaryDir& dir, const ordered_json& config) {
  const QString path = dir.filePath(QStringLiteral("config.json"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  file.write(QByteArray::fromStdString(config.dump(2)));
  return path;
}

// Reads stderr until `text` shows up or the process ends.
bool awaitLine(QProcess& process, QByteArray& seen, const QByteArray& text) {
  // `seen` belongs to the caller and is added to. Text already in it satisfies the wait at once,
  // so a caller waiting for a repeat has to clear it first.
  QDeadlineTimer deadline(5000);
  while (!seen.contains(text) && !deadline.hasExpired()) {
    // Waits in short slices, so that the deadline and the end of the process are noticed even when
    // no output comes.
    process.waitForReadyRead(100);
    // Read before the state is tested, so the last lines of a process that has just ended are not
    // lost.
    seen += process.readAllStandardError();
    if (process.state() == QProcess::NotRunning) break;
  }
  return seen.contains(text);
}

}  // namespace

void TestSingBoxDriver::standInCopiesContendForTheTunName() {
  QTemporaryDir dir;
  const QString path = writeDesktopConfig(
      dir, ordered_json::parse(singbox::buildDesktopConfig(configText(), singbox::tunInbound(true), true)));
  QProcess first;
  first.start(kStandIn, {"run", "-c", path, "--disable-color"});
  QByteArray firstLog;
  // The second copy may start only after this, since the first has to hold the name by then.
  QVERIFY(awaitLine(first, firstLog, "sing-box started"));

  QProcess second;
  second.start(kStandIn, {"run", "-c", path, "--disable-color"});
  QVERIFY(second.waitForFinished(5000));
  QCOMPARE(second.exitCode(), 1);
  QCOMPARE(second.readAllStandardError(),
           QByteArray("FATAL[0000] start service: start inbound/tun[tun-in]: configure tun interface: device or "
                      "resource busy\n"));

  // The name is free again once the holder is gone, even without a clean close.
  first.kill();
  QVERIFY(first.waitForFinished(5000));
  QProcess third;
  third.start(kStandIn, {"run", "-c", path, "--disable-color"});
  QByteArray thirdLog;
  QVERIFY2(awaitLine(third, thirdLog, "sing-box started"), thirdLog.constData());
  third.terminate();
  QVERIFY(third.waitForFinished(5000));
  QCOMPARE(third.exitCode(), 0);
}

void TestSingBoxDriver::standInReloadsOnHangUp() {
  QTemporaryDir dir;
  ordered_json config = ordered_json::parse(singbox::buildDesktopConfig(configText(), singbox::tunInbound(true), true));
  const QString path = writeDesktopConfig(dir, config);
  QProcess standIn;
  standIn.start(kStandIn, {"run", "-c", path, "--disable-color"});
  QByteArray log;
  QVERIFY(awaitLine(standIn, log, "sing-box started"));

  // A configuration it refuses is reported; the running one stays.
  config["log"] = ordered_json{{"level", "loud"}};
  writeDesktopConfig(dir, config);
  ::kill(pid_t(standIn.processId()), SIGHUP);
  QVERIFY2(
      awaitLine(standIn, log, "ERROR[0000] reload service: create service: parse log options: unknown log level: loud"),
      log.constData());
  QCOMPARE(standIn.state(), QProcess::Running);

  // An accepted one takes over, its log section included.
  config["log"] = ordered_json{{"level", "info"}, {"timestamp", true}};
  writeDesktopConfig(dir, config);
  log.clear();
  ::kill(pid_t(standIn.processId()), SIGHUP);
  QVERIFY(awaitLine(standIn, log, "INFO sing-box started"));
  QVERIFY2(!log.contains("INFO[0000]"), log.constData());
  QCOMPARE(standIn.state(), QProcess::Running);
  standIn.terminate();
  QVERIFY(standIn.waitForFinished(5000));
  QCOMPARE(standIn.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestSingBoxDriver)
#include "tst_singbox_driver.moc"

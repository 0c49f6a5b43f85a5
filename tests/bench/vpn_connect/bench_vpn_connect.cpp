// Connect overhead: toggle to connected with an in-process backend answer and the stand-in
// sing-box reporting its start at once. The engine's cleanup commands are real processes
// (/bin/true stands in for each `ip` call, so nothing touches the machine's network) and are timed
// separately, as is the bare cost of starting the stand-in and reading its start line.
//
//   ./bench_vpn_connect [iterations]     (default 30)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "support/vpn_test_support.h"
#include "vpn/engine/vpn_engine_linux.h"
#include "vpn/vpn_service.h"

using namespace orvex;

namespace {

const QString kStandIn = QStringLiteral(ORVEX_SINGBOX_STANDIN);

// Runs /bin/true for every command and adds up the time spent waiting for them.
class TimedTrueRunner : public CommandRunner {
 public:
  QCoro::Task<CommandResult> run(EngineCommand command) override {
    Q_UNUSED(command);
    QElapsedTimer timer;
    timer.start();
    EngineCommand harmless{QStringLiteral("/bin/true"), {}};
    CommandResult result = co_await _real.run(harmless);
    spentNs += timer.nsecsElapsed();
    ++count;
    co_return result;
  }
  qint64 spentNs = 0;
  int count = 0;

 private:
  ProcessCommandRunner _real;
};

class TimedApi : public test::FakeVpnApi {
 public:
  QCoro::Task<nlohmann::ordered_json> fetchVpnConfig(bool adsBlock, std::optional<QString> tag) override {
    QElapsedTimer timer;
    timer.start();
    nlohmann::ordered_json config = co_await test::FakeVpnApi::fetchVpnConfig(adsBlock, tag);
    spentNs += timer.nsecsElapsed();
    co_return config;
  }
  qint64 spentNs = 0;
};

QElapsedTimer gClock;
qint64 gStartingAt = 0;
qint64 gUpAt = 0;
void timeEngineLines(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (message.contains(QStringLiteral("] starting "))) gStartingAt = gClock.nsecsElapsed();
  if (message.endsWith(QStringLiteral("] tunnel up"))) gUpAt = gClock.nsecsElapsed();
}

// Starting the stand-in and reading its start line, with nothing of the client around it.
qint64 bareProcessNs(const QString& configPath) {
  QElapsedTimer timer;
  timer.start();
  QProcess process;
  process.setReadChannel(QProcess::StandardError);
  process.start(kStandIn, {QStringLiteral("run"), QStringLiteral("-c"), configPath, QStringLiteral("--disable-color")});
  QByteArray seen;
  while (!seen.contains("sing-box started") && process.waitForReadyRead(5000)) seen += process.readAllStandardError();
  const qint64 elapsed = timer.nsecsElapsed();
  process.terminate();
  process.waitForFinished(5000);
  return elapsed;
}

double median(QList<double> values) {
  std::sort(values.begin(), values.end());
  return values.isEmpty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int iterations = argc > 1 ? QByteArray(argv[1]).toInt() : 30;
  qputenv("SINGBOX_STANDIN_START_DELAY_MS", "0");

  QTemporaryDir root;
  const LinuxSingBoxOptions options = test::standInEngineOptions(root, kStandIn, QStringLiteral("state"));
  auto runner = std::make_shared<TimedTrueRunner>();
  VpnEngineLinux engine(options, runner);
  TimedApi api;
  test::TestSettings settings;
  VpnService service(api, *settings.settings, engine);

  gClock.start();
  qInstallMessageHandler(timeEngineLines);
  // The first connect also asks sing-box for its version (cached afterwards); keep it out.
  test::runTask(service.toggle());
  test::runTask(service.toggle());

  QList<double> total, fetch, prepare, commands, process, bare, overhead;
  int commandsPerConnect = 0;
  for (int i = 0; i < iterations; ++i) {
    api.spentNs = 0;
    runner->spentNs = 0;
    runner->count = 0;
    const qint64 begin = gClock.nsecsElapsed();
    test::runTask(service.toggle());
    const qint64 end = gClock.nsecsElapsed();
    if (service.status().state != VpnConnectionState::connected) {
      std::fprintf(stderr, "connect failed: %s\n", qPrintable(service.lastError().value_or(QString())));
      return 1;
    }
    commandsPerConnect = runner->count;
    const double totalMs = (end - begin) / 1e6;
    const double fetchMs = api.spentNs / 1e6;
    const double commandsMs = runner->spentNs / 1e6;
    const double prepareMs = (gStartingAt - begin) / 1e6 - fetchMs;
    const double processMs = (gUpAt - gStartingAt) / 1e6;
    total.append(totalMs);
    fetch.append(fetchMs);
    prepare.append(prepareMs);
    commands.append(commandsMs);
    process.append(processMs);
    // Write a configuration the bare run can read, as the engine did.
    test::runTask(service.toggle());
    QFile::copy(QDir(options.stateDirectory).filePath(QStringLiteral("singbox-config.json")),
                root.filePath("bare.json"));
    if (!QFile::exists(root.filePath("bare.json"))) {
      QFile out(root.filePath("bare.json"));
      out.open(QIODevice::WriteOnly);
      out.write(QByteArray::fromStdString(
          singbox::buildDesktopConfig(QString::fromStdString(api.config.dump()), singbox::tunInbound(true), true)));
    }
    const double bareMs = bareProcessNs(root.filePath("bare.json")) / 1e6;
    bare.append(bareMs);
    overhead.append(totalMs - commandsMs - bareMs);
  }
  qInstallMessageHandler(nullptr);

  std::printf("connect overhead over %d connects (medians, ms)\n", iterations);
  std::printf("  total, toggle to connected        %8.2f\n", median(total));
  std::printf("  configuration request (in-process)%8.2f\n", median(fetch));
  std::printf("  engine preparation                %8.2f   of which %d cleanup commands: %.2f\n", median(prepare),
              commandsPerConnect, median(commands));
  std::printf("  process start to \"started\"        %8.2f\n", median(process));
  std::printf("  bare stand-in start, no client    %8.2f\n", median(bare));
  std::printf("  client overhead (total - commands - bare process) %8.2f   (aim: < 10)\n", median(overhead));
  return 0;
}

// Connect soak: connect/disconnect cycles with server switches mixed in, against the stand-in
// backend and the stand-in sing-box as real processes and the real API client. Prints cycles per
// second and, after a warm-up and at the end, the process's open descriptors, child processes,
// resident memory and the files left in the engine's configuration folder. Fails when descriptors,
// children or files grew, or when a cycle did not reach the state it asked for.
//
//   ./bench_connect_soak [cycles]     (default 1000)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "api/api_client.h"
#include "support/dev_backend_process.h"
#include "support/vpn_test_support.h"
#include "vpn/engine/vpn_engine_linux.h"
#include "vpn/vpn_service.h"

using namespace orvex;

namespace {

// The engine's cleanup commands as real child processes that change nothing on the machine.
class HarmlessRunner : public CommandRunner {
 public:
  QCoro::Task<CommandResult> run(EngineCommand command) override {
    Q_UNUSED(command);
    co_return co_await _real.run(EngineCommand{QStringLiteral("/bin/true"), {}});
  }

 private:
  ProcessCommandRunner _real;
};

QString gToken;
QCoro::Task<std::optional<QString>> readToken() {
  co_return std::optional<QString>(gToken);
}

struct Sample {
  int descriptors = 0;
  int children = 0;
  long rssKb = 0;
  // Bytes the allocator has handed out and not got back: growth here is memory kept, where RSS
  // also moves with the allocator's own bookkeeping.
  long heapKb = 0;
  QStringList files;
};

int countDescriptors() {
  return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Living children only: one that exited and was reaped is gone from /proc.
int countChildren() {
  const QString self = QString::number(::getpid());
  int count = 0;
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // "pid (comm) state ppid ...": the name may hold spaces, so read after its closing bracket.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1] == self.toLatin1()) ++count;
  }
  return count;
}

long residentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

Sample sample(const QString& configFolder) {
  Sample s;
  s.descriptors = countDescriptors();
  // The stand-in backend is this process's child for the whole run; it is not counted.
  s.children = countChildren() - 1;
  s.rssKb = residentKb();
  s.heapKb = long(mallinfo2().uordblks / 1024);
  s.files = QDir(configFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  return s;
}

void print(const char* when, const Sample& s) {
  std::printf(
      "  %-14s fds %4d   children %2d   rss %7ld kB   heap in use %7ld kB   files in configuration folder %lld %s\n",
      when, s.descriptors, s.children, s.rssKb, s.heapKb, static_cast<long long>(s.files.size()),
      qPrintable(s.files.join(u' ')));
}

bool settle(VpnService& service, VpnConnectionState want) {
  return service.status().state == want;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  const int cycles = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
  const int warmUp = std::min(50, cycles / 10 + 1);
  qputenv("SINGBOX_STANDIN_START_DELAY_MS", "0");
  // Thousands of cycles of engine lines would drown the figures.
  QLoggingCategory::setFilterRules(QStringLiteral("orvex.*.debug=false"));

  test::DevBackendProcess backend;
  if (!backend.start(QStringLiteral(ORVEX_DEV_BACKEND), {QStringLiteral("--lifetime"), QStringLiteral("1800")})) {
    std::fprintf(stderr, "the stand-in backend did not start:\n%s\n", qPrintable(backend.output()));
    return 1;
  }
  // The device identifier sent with every configuration request lives in the preferences.
  test::TestSettings settings;
  ApiClient api(readToken, backend.apiBaseUrl(), std::nullopt, settings.store.get());
  const QString email = QString::fromLatin1("demo@orvex.test");
  test::runTask(api.requestEmailCode(email));
  gToken = test::runTask(api.verifyEmailCode(email, backend.emailCode(email)));
  // The stand-in logs every request; kept unread, its console would grow with the cycles and be
  // counted as the client's memory.
  backend.discardOutput();
  // The stand-in logs every request; kept unread, its console would grow with the cycles and be
  // counted as the client's memory.
  backend.discardOutput();

  QTemporaryDir root;
  const LinuxSingBoxOptions options =
      test::standInEngineOptions(root, QStringLiteral(ORVEX_SINGBOX_STANDIN), QStringLiteral("state"));
  VpnEngineLinux engine(options, std::make_shared<HarmlessRunner>());
  VpnService service(api, *settings.settings, engine);

  int failures = 0;
  int switches = 0;
  const auto cycle = [&](int i) {
    test::runTask(service.connect());
    if (!settle(service, VpnConnectionState::connected)) {
      ++failures;
      std::fprintf(stderr, "cycle %d: connect ended %s: %s\n", i,
                   qPrintable(vpnConnectionStateName(service.status().state)),
                   qPrintable(service.lastError().value_or(QString())));
      return;
    }
    // Every fourth cycle switches server while up (a restart on the new configuration), and every
    // seventh switches back to automatic choice.
    const QStringList options = service.selectorOptions();
    if (i % 4 == 1 && !options.isEmpty()) {
      test::runTask(service.changeServer(options.at((i / 4) % options.size())));
      ++switches;
    } else if (i % 7 == 3) {
      test::runTask(service.changeServer(std::nullopt));
      ++switches;
    }
    test::runTask(service.disconnect());
    if (!settle(service, VpnConnectionState::disconnected)) {
      ++failures;
      std::fprintf(stderr, "cycle %d: disconnect ended %s\n", i,
                   qPrintable(vpnConnectionStateName(service.status().state)));
    }
  };

  for (int i = 0; i < warmUp; ++i) cycle(i);
  test::spin(std::chrono::milliseconds(200));
  const Sample before = sample(options.stateDirectory);

  QElapsedTimer timer;
  timer.start();
  // A middle sample tells a one-off step (caches filling) from growth that goes on.
  const int half = warmUp + cycles / 2;
  for (int i = warmUp; i < half; ++i) cycle(i);
  double seconds = timer.nsecsElapsed() / 1e9;
  test::spin(std::chrono::milliseconds(200));
  const Sample middle = sample(options.stateDirectory);
  timer.restart();
  for (int i = half; i < warmUp + cycles; ++i) cycle(i);
  seconds += timer.nsecsElapsed() / 1e9;
  test::spin(std::chrono::milliseconds(200));
  const Sample after = sample(options.stateDirectory);

  std::printf("connect soak: %d cycles (%d server switches) after %d warm-up cycles\n", cycles, switches, warmUp);
  std::printf("  %.1f cycles/s (%.1f ms per cycle)\n", cycles / seconds, seconds * 1000 / cycles);
  print("after warm-up", before);
  print("half-way", middle);
  print("at the end", after);
  std::printf(
      "  growth: fds %+d, children %+d, rss %+ld kB (second half %+ld kB), heap in use %+ld kB (second half %+ld kB), "
      "files %+lld; failed cycles %d\n",
      after.descriptors - before.descriptors, after.children - before.children, after.rssKb - before.rssKb,
      after.rssKb - middle.rssKb, after.heapKb - before.heapKb, after.heapKb - middle.heapKb,
      static_cast<long long>(after.files.size() - before.files.size()), failures);
  backend.stop();
  const bool grew = after.descriptors > before.descriptors || after.children > before.children ||
                    after.files.size() > before.files.size() || after.children > 0 || !after.files.isEmpty();
  return failures == 0 && !grew ? 0 : 1;
}

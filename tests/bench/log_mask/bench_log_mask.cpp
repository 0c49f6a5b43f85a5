// Every line sing-box prints goes through the mask before the client keeps it, at the rate sing-box
// prints (a busy tunnel at debug level, or the stand-in's flood). Figures per line, for a mix of
// connection, DNS, router and error lines and for the flood's long lines.
#include <QElapsedTimer>
#include <QtTest>

#include "vpn/engine/log_mask.h"

using namespace orvex;

namespace {

const char* const kConfig =
    "{\"outbounds\":[{\"type\":\"vless\",\"tag\":\"proxy\",\"server\":\"203.0.113.9\",\"server_port\":443,"
    "\"uuid\":\"1b9e4c3a-0d7f-4e2b-9a61-5c8d2f0e7a13\",\"tls\":{\"enabled\":true,\"reality\":{\"enabled\":true,"
    "\"public_key\":\"jNXHt1yRo0vDuchQlIP6Z0ZvjT3KtzVI-T4E7RoLJS0\",\"short_id\":\"0123abcd\"}}},{\"type\":\"troj"
    "an\",\"tag\":\"t\",\"password\":\"s3cr3t-Pass\"}],\"endpoints\":[{\"type\":\"wireguard\",\"tag\":\"wg\",\"pri"
    "vate_key\":\"YNXtAzepDqRv9H52osJVDQnznT5AM11eCK3ESpwSt04=\",\"peers\":[{\"address\":\"198.51.100.4\",\"port\""
    ":51820,\"public_key\":\"Z1XXLsKYkYxuiYjJIkRvtIKFepCYHTgON+GwPq7SOV4=\",\"pre_shared_key\":\"31aIhAPwktDGpH4JDh"
    "A8GNvjFXEf/a6+UaQRyOAiyfM=\"}]}]}";

QStringList mixedLines() {
  return {
      QStringLiteral("INFO[0012] [1234567 0ms] inbound/tun[tun-in]: inbound connection from 172.19.0.1:5555"),
      QStringLiteral("INFO[0012] [1234567 0ms] inbound/tun[tun-in]: inbound connection to 93.184.216.34:443"),
      QStringLiteral("INFO[0012] [1234567 1ms] outbound/vless[proxy]: outbound connection to example.com:443"),
      QStringLiteral("DEBUG[0012] [1234567 0ms] router: sniffed protocol: tls, domain: www.example.com"),
      QStringLiteral("DEBUG[0012] [1234567 0ms] router: match[1] domain_suffix=[.example.com] => route(proxy)"),
      QStringLiteral("DEBUG[0012] [1067392735 0ms] dns: exchange example.com. IN A"),
      QStringLiteral("INFO[0012] [1067392735 12ms] dns: exchanged A example.com. 300 IN A 93.184.216.34"),
      QStringLiteral("ERROR[0030] [1 5.0s] connection: open connection to example.com:443 using outbound/vless[proxy]: "
                     "dial tcp 93.184.216.34:443: i/o timeout"),
      QStringLiteral("INFO[0012] [1 0ms] outbound/direct[direct]: outbound packet connection to [2001:db8::1]:443"),
      QStringLiteral("INFO[0000] sing-box started (0.255s)"),
  };
}

QString floodLine(int i) {
  // The stand-in's flood: "DEBUG[0000] flood N " and 200 filler characters.
  return QStringLiteral("DEBUG[0000] flood %1 ").arg(i) + QString(200, QLatin1Char('x'));
}

}  // namespace

class BenchLogMask : public QObject {
  Q_OBJECT

 private:
  // Lines per second over about a second, printed for the log.
  static void report(const char* what, const singbox::LogMask& mask, const QStringList& lines) {
    QElapsedTimer timer;
    timer.start();
    qint64 done = 0;
    qsizetype kept = 0;
    while (timer.elapsed() < 1000) {
      for (const QString& line : lines) kept += mask.apply(line).size();
      done += lines.size();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    qInfo("%s: %.0f lines/s, %.2f us per line (%lld chars kept)", what, done / seconds, seconds * 1e6 / done,
          static_cast<long long>(kept));
  }

 private Q_SLOTS:
  void mixedLines() {
    const singbox::LogMask mask = singbox::LogMask::forConfigText(kConfig);
    const QStringList lines = ::mixedLines();
    report("mixed sing-box lines", mask, lines);
  }

  // The same without the configuration's secrets: what the destination rules cost alone.
  void mixedLinesWithoutSecrets() { report("mixed lines, no secrets", singbox::LogMask(), ::mixedLines()); }

  void floodLines() {
    const singbox::LogMask mask = singbox::LogMask::forConfigText(kConfig);
    QStringList lines;
    for (int i = 1; i <= 10; ++i) lines.append(floodLine(i));
    report("flood lines", mask, lines);
  }
};

QTEST_GUILESS_MAIN(BenchLogMask)
#include "bench_log_mask.moc"

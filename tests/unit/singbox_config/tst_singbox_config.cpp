#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/run_command.h"
#endif

#include "support/vpn_test_support.h"
#include "vpn/engine/singbox_config.h"
#ifndef _WIN32
#include "vpn/engine/vpn_engine_linux.h"
#endif
#include "vpn/engine/windows_singbox_system.h"
#include "vpn/killswitch/kill_switch_plan.h"

using namespace orvex;

// Lets a CommandResult be a column of a data table and be read with QFETCH. The macro has to stand
// outside any namespace, hence the full name.
Q_DECLARE_METATYPE(orvex::CommandResult)
using nlohmann::ordered_json;

namespace {
// Both ends are included: numbered(81, 100) gives twenty lines.
QStringList numbered(int from, int to) {
  QStringList lines;
  for (int i = from; i <= to; ++i) lines.append(QStringLiteral("line %1").arg(i));
  return lines;
}

// POSIX modes: Windows has no owner-only mode bits, and the Linux engine is not built there.
#ifndef _WIN32
int modeOf(const QString& path) {
  struct stat info {};
  // A failed stat gives -1, which no permission value equals, so a missing file fails the
  // comparison.
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  // Drops the file type bits, so a directory compares as plain 0700.
  return int(info.st_mode & 0777);
}
#endif

// Returns the message of the EngineStateError the action throws, or an empty string when it throws
// nothing. Comparing with an expected message therefore also proves that something was thrown. An
// exception of another type passes through and fails the test.
QString failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EngineStateError& e) {
    return e.message();
  }
  return {};
}
}  // namespace

class TestSingBoxConfig : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void writerKeepsOrderAndReplacesInbounds();
  void writerAddsInboundsWhenAbsent();
  void writerKeepsOnlyTheTunnelsSections_data();
  void writerKeepsOnlyTheTunnelsSections();
  void writerRefusesWhatIsNotAnObject_data();
  void writerRefusesWhatIsNotAnObject();
  void ruleActionsByVersion_data();
  void ruleActionsByVersion();
  void sniffRulePlacement_data();
  void sniffRulePlacement();
  void writerKeepsWhatSingBoxNeedsOnly_data();
  void writerKeepsWhatSingBoxNeedsOnly();
  void logSectionLetsTheStartLineThrough_data();
  void logSectionLetsTheStartLineThrough();
  void versionParsing_data();
  void versionParsing();
  void tailKeepsFortyAndQuotesTwenty();
  void failureMessageShape();
  void lineSplitting_data();
  void lineSplitting();
  void windowsPathsAndCommands();
  void windowsLeftoverDecision_data();
  void windowsLeftoverDecision();
#ifndef _WIN32
  void ownerOnlyFile();
  void linuxCleanupTouchesOnlyOurRules_data();
  void linuxCleanupTouchesOnlyOurRules();
  void routeExtrasMarkTheEnginesTraffic_data();
  void routeExtrasMarkTheEnginesTraffic();
  void linkCheckSeesTheEnginesNamespace();
#endif
};

void TestSingBoxConfig::writerKeepsOrderAndReplacesInbounds() {
  const QString backend = QStringLiteral(
      R"({"log":{"level":"info"},"inbounds":[{"type":"mixed","tag":"a"},{"type":"socks","tag":"b"}],"outbounds":[],"route":{},"dns":{}})");
  const std::string text = singbox::buildDesktopConfig(backend, singbox::tunInbound(false), false);
  const ordered_json written = ordered_json::parse(text);
  QStringList keys;
  for (const auto& [key, value] : written.items()) keys.append(QString::fromStdString(key));
  QCOMPARE(keys, (QStringList{"log", "inbounds", "outbounds", "route", "dns"}));
  QCOMPARE(written["inbounds"].size(), size_t(1));
  QStringList inboundKeys;
  for (const auto& [key, value] : written["inbounds"][0].items()) inboundKeys.append(QString::fromStdString(key));
  QCOMPARE(inboundKeys, (QStringList{"type", "tag", "interface_name", "address", "mtu", "auto_route", "strict_route",
                                     "stack", "sniff", "endpoint_independent_nat"}));
  // Two spaces per level, one member per line, as the file is read by people too.
  const std::string expected = R"({
  "log": {
    "level": "info"
  },
  "inbounds": [
    {
      "type": "tun",
      "tag": "tun-in",
      "interface_name": "orvex-tun",
      "address": [
        "172.19.0.1/30"
      ],
      "mtu": 1420,
      "auto_route": true,
      "strict_route": true,
      "stack": "gvisor",
      "sniff": true,
      "endpoint_independent_nat": true
    }
  ],
  "outbounds": [],
  "route": {
    "auto_detect_interface": true
  },
  "dns": {}
})";
  QCOMPARE(QString::fromStdString(text), QString::fromStdString(expected));
}

void TestSingBoxConfig::writerAddsInboundsWhenAbsent() {
  const std::string text = singbox::buildDesktopConfig(
      QStringLiteral(R"({"outbounds":[{"type":"vless","tag":"Быстрый","server":"h","server_port":443.0}]})"),
      singbox::tunInbound(false), false);
  const ordered_json written = ordered_json::parse(text);
  QCOMPARE(written.begin().key(), std::string("outbounds"));
  // Without a list to replace, the inbounds go behind the members already there.
  QCOMPARE((++written.begin()).key(), std::string("inbounds"));
  // Non-ASCII text stays readable and numbers keep their form.
  QVERIFY(text.find("\"Быстрый\"") != std::string::npos);
  // The port was given as a floating-point number. It must not be turned into an integer on the
  // way, which would write 443.
  QVERIFY(text.find("443.0") != std::string::npos);
}

// A local control listener, a file path sing-box would write, a listening service or a system
// interface in the backend's configuration never reaches sing-box.
void TestSingBoxConfig::writerKeepsOnlyTheTunnelsSections_data() {
  QTest::addColumn<QString>("backend");
  QTest::addColumn<QStringList>("keys");
  QTest::addColumn<QStringList>("endpointTags");
  QTest::newRow("experimental and services go")
      << R"({"log":{},"experimental":{"clash_api":{"external_controller":"127.0.0.1:9090"},"cache_file":{"path":"/etc/cron.d/x"}},"outbounds":[],"services":[{"type":"ssm-api","listen":"0.0.0.0","listen_port":6001}],"route":{}})"
      << QStringList{"log", "outbounds", "route", "inbounds"} << QStringList{};
  QTest::newRow("sections a later sing-box may add go too")
      << R"({"ntp":{"enabled":true,"server":"x"},"dns":{},"certificate":{"store":"none"},"outbounds":[]})"
      << QStringList{"dns", "outbounds", "inbounds"} << QStringList{};
  QTest::newRow("endpoints that listen or make a system interface go")
      << R"({"endpoints":[{"type":"wireguard","tag":"wg","address":["10.0.0.2/32"]},{"type":"wireguard","tag":"sys","system":true,"name":"orvex-tun"},{"type":"wireguard","tag":"port","listen_port":51820},{"type":"tailscale","tag":"ts","listen":"0.0.0.0"},7],"outbounds":[]})"
      << QStringList{"endpoints", "outbounds", "inbounds"} << QStringList{"wg"};
}

void TestSingBoxConfig::writerKeepsOnlyTheTunnelsSections() {
  QFETCH(QString, backend);
  QFETCH(QStringList, keys);
  QFETCH(QStringList, endpointTags);
  const ordered_json written =
      ordered_json::parse(singbox::buildDesktopConfig(backend, singbox::tunInbound(true), true));
  QStringList found;
  for (const auto& [key, value] : written.items()) found.append(QString::fromStdString(key));
  // The sniff rule of rule actions adds a route when there is none.
  found.removeAll(QStringLiteral("route"));
  keys.removeAll(QStringLiteral("route"));
  QCOMPARE(found, keys);
  QStringList tags;
  if (written.contains("endpoints"))
    for (const auto& endpoint : written["endpoints"]) tags.append(QString::fromStdString(endpoint.value("tag", "")));
  QCOMPARE(tags, endpointTags);
}

void TestSingBoxConfig::writerRefusesWhatIsNotAnObject_data() {
  QTest::addColumn<QString>("config");
  QTest::newRow("list") << QStringLiteral(R"([{"inbounds":[]}])");
  QTest::newRow("text") << QStringLiteral(R"("config")");
  QTest::newRow("broken") << QStringLiteral(R"({"outbounds": [)");
  QTest::newRow("empty") << QString();
  // The writer dumps what it read: 200,000 levels would overflow the stack there.
  QTest::newRow("nested 200000 deep") << QStringLiteral("{\"outbounds\":") + QString(200000, u'[') +
                                             QString(200000, u']') + u'}';
}

// Whatever is wrong with the input, the same message comes out. Valid JSON that is a list or a
// string is refused just like broken text.
void TestSingBoxConfig::writerRefusesWhatIsNotAnObject() {
  QFETCH(QString, config);
  QCOMPARE(failureOf([&] { singbox::buildDesktopConfig(config, singbox::tunInbound(false), false); }),
           QStringLiteral("The VPN configuration could not be read."));
}

void TestSingBoxConfig::ruleActionsByVersion_data() {
  QTest::addColumn<QByteArray>("versionOutput");
  QTest::addColumn<bool>("ruleActions");
  QTest::newRow("1.10.7 legacy") << QByteArray("sing-box version 1.10.7\n") << false;
  QTest::newRow("1.11.0") << QByteArray("sing-box version 1.11.0\n\nEnvironment: go1.23") << true;
  QTest::newRow("1.13.3") << QByteArray("sing-box version 1.13.3\n") << true;
  QTest::newRow("1.14 alpha") << QByteArray("sing-box version 1.14.0-alpha.2\n") << true;
  // A build without its stamp: an old sing-box refuses the rule actions loudly, a current one would
  // take the legacy fields without a word and stop sniffing.
  QTest::newRow("unstamped build") << QByteArray("sing-box version unknown\n\nTags: with_gvisor\n") << true;
  QTest::newRow("unreadable") << QByteArray("segmentation fault\n") << true;
  QTest::newRow("silent") << QByteArray() << true;
}

void TestSingBoxConfig::ruleActionsByVersion() {
  QFETCH(QByteArray, versionOutput);
  QFETCH(bool, ruleActions);
  // parseVersion may find nothing, and usesRuleActions takes that empty result and answers false.
  QCOMPARE(singbox::usesRuleActions(singbox::parseVersion(versionOutput)), ruleActions);
  const ordered_json inbound = singbox::tunInbound(ruleActions);
  // The two forms exclude each other: these inbound fields are there exactly when the rule actions
  // are not.
  QCOMPARE(inbound.contains("sniff"), !ruleActions);
  QCOMPARE(inbound.contains("endpoint_independent_nat"), !ruleActions);
  const ordered_json written = ordered_json::parse(
      singbox::buildDesktopConfig(QStringLiteral(R"({"route":{"final":"Select"}})"), inbound, ruleActions));
  // The backend's route has no rules of its own, so a rules member can only come from the added
  // sniff rule.
  QCOMPARE(written["route"].contains("rules"), ruleActions);
}

void TestSingBoxConfig::sniffRulePlacement_data() {
  QTest::addColumn<QString>("config");
  QTest::addColumn<QString>("route");
  const QString sniff = QStringLiteral(R"({"inbound":"tun-in","action":"sniff"})");
  const QString detect = QStringLiteral(R"("auto_detect_interface":true)");
  QTest::newRow("no route") << QStringLiteral(R"({"outbounds":[]})")
                            << QStringLiteral(R"({"rules":[%1],%2})").arg(sniff, detect);
  QTest::newRow("route without rules") << QStringLiteral(R"({"route":{"final":"Select"}})")
                                       << QStringLiteral(R"({"final":"Select","rules":[%1],%2})").arg(sniff, detect);
  QTest::newRow("rules first")
      << QStringLiteral(R"({"route":{"rules":[{"protocol":"dns","action":"hijack-dns"}]}})")
      << QStringLiteral(R"({"rules":[%1,{"protocol":"dns","action":"hijack-dns"}],%2})").arg(sniff, detect);
  QTest::newRow("already first") << QStringLiteral(R"({"route":{"rules":[%1]}})").arg(sniff)
                                 << QStringLiteral(R"({"rules":[%1],%2})").arg(sniff, detect);
}

void TestSingBoxConfig::sniffRulePlacement() {
  QFETCH(QString, config);
  QFETCH(QString, route);
  const ordered_json written =
      ordered_json::parse(singbox::buildDesktopConfig(config, singbox::tunInbound(true), true));
  // Called without an indent, dump gives compact text in member order, so the position of rules
  // behind final is checked too.
  QCOMPARE(QString::fromStdString(written["route"].dump()), route);
}

// sing-box's own sockets leave by the default interface whatever the backend says, and nothing the
// backend sends opens a listener or a control API on this machine.
void TestSingBoxConfig::writerKeepsWhatSingBoxNeedsOnly_data() {
  QTest::addColumn<QString>("backend");
  QTest::addColumn<QString>("written");
  const QString tun = QString::fromStdString(singbox::tunInbound(true).dump());
  const QString sniffRule = QStringLiteral(R"({"inbound":"tun-in","action":"sniff"})");
  QTest::newRow("interface detection turned off")
      << R"({"route":{"final":"Select","auto_detect_interface":false}})"
      << QStringLiteral(R"({"route":{"final":"Select","auto_detect_interface":true,"rules":[%1]},"inbounds":[%2]})")
             .arg(sniffRule, tun);
  QTest::newRow("interface detection as text")
      << R"({"route":{"auto_detect_interface":"no"},"outbounds":[]})"
      << QStringLiteral(R"({"route":{"auto_detect_interface":true,"rules":[%1]},"outbounds":[],"inbounds":[%2]})")
             .arg(sniffRule, tun);
  QTest::newRow("control API, cache file and services")
      << R"({"experimental":{"clash_api":{"external_controller":"127.0.0.1:9090"},"cache_file":{"path":"/etc/cron.d/x"}},
            "services":[{"type":"ssm-api","listen":"0.0.0.0","listen_port":6001}],"outbounds":[]})"
      << QStringLiteral(R"({"outbounds":[],"inbounds":[%1],"route":{"rules":[%2],"auto_detect_interface":true}})")
             .arg(tun, sniffRule);
  QTest::newRow("endpoints: listening and system ones go, plain ones stay")
      << R"({"endpoints":[{"type":"wireguard","tag":"wg-listen","listen_port":51820},
                          {"type":"wireguard","tag":"wg-system","system":true,"name":"orvex-tun"},
                          {"type":"tailscale","tag":"ts","system_interface":true},
                          {"type":"wireguard","tag":"wg-out","listen_port":0,"system":false}]})"
      << QStringLiteral(R"({"endpoints":[{"type":"wireguard","tag":"wg-out","listen_port":0,"system":false}],)"
                        R"("inbounds":[%1],"route":{"rules":[%2],"auto_detect_interface":true}})")
             .arg(tun, sniffRule);
}

void TestSingBoxConfig::writerKeepsWhatSingBoxNeedsOnly() {
  QFETCH(QString, backend);
  QFETCH(QString, written);
  const ordered_json result =
      ordered_json::parse(singbox::buildDesktopConfig(backend, singbox::tunInbound(true), true));
  QCOMPARE(QString::fromStdString(result.dump()), written);
}

// sing-box reports its start at level info. Levels that would suppress that line, unknown names
// and values that are not text all become info, while the more talkative debug and trace stay as
// they are.
void TestSingBoxConfig::logSectionLetsTheStartLineThrough_data() {
  QTest::addColumn<QString>("log");
  QTest::addColumn<QString>("written");
  QTest::newRow("disabled") << R"({"disabled":true,"level":"info"})"
                            << R"({"level":"info"})";
  QTest::newRow("warn") << R"({"level":"warn","disable_color":true})"
                        << R"({"level":"info","disable_color":true})";
  QTest::newRow("warning") << R"({"level":"warning"})"
                           << R"({"level":"info"})";
  QTest::newRow("error") << R"({"level":"error"})"
                         << R"({"level":"info"})";
  QTest::newRow("fatal") << R"({"level":"fatal"})"
                         << R"({"level":"info"})";
  QTest::newRow("panic") << R"({"level":"panic"})"
                         << R"({"level":"info"})";
  QTest::newRow("unknown level") << R"({"level":"loud"})"
                                 << R"({"level":"info"})";
  QTest::newRow("level as a number") << R"({"level":3})"
                                     << R"({"level":"info"})";
  // A log file would take the lines away from the process output, so the member is removed. The
  // level debug is left alone.
  QTest::newRow("output to a file") << R"({"level":"debug","output":"box.log"})"
                                    << R"({"level":"debug"})";
  // stdout is still process output, so this section comes back unchanged, member order included.
  QTest::newRow("output to stdout stays") << R"({"output":"stdout","level":"trace"})"
                                          << R"({"output":"stdout","level":"trace"})";
  QTest::newRow("timestamps") << R"({"timestamp":true,"level":"info"})"
                              << R"({"level":"info"})";
  QTest::newRow("all at once") << R"({"disabled":true,"level":"error","output":"/var/log/box.log","timestamp":true})"
                               << R"({"level":"info"})";
  // An empty section stays empty: no level is written where none was given.
  QTest::newRow("empty") << R"({})"
                         << R"({})";
  // A section of the wrong type is passed on untouched rather than repaired or rejected here.
  QTest::newRow("not an object is sing-box's to refuse") << R"("loud")"
                                                         << R"("loud")";
}

void TestSingBoxConfig::logSectionLetsTheStartLineThrough() {
  QFETCH(QString, log);
  QFETCH(QString, written);
  // The row's text is inserted as raw JSON, which is why the last row carries its own quotes.
  const QString config = QStringLiteral(R"({"log":%1,"outbounds":[{"type":"direct","tag":"direct"}]})").arg(log);
  const ordered_json result = ordered_json::parse(singbox::buildDesktopConfig(config, singbox::tunInbound(true), true));
  QCOMPARE(QString::fromStdString(result["log"].dump()), written);
  QCOMPARE(result.begin().key(), std::string("log"));
  // No section: sing-box's own default logs everything to stderr, and none is added.
  const ordered_json without = ordered_json::parse(
      singbox::buildDesktopConfig(QStringLiteral(R"({"outbounds":[]})"), singbox::tunInbound(true), true));
  QVERIFY(!without.contains("log"));
}

void TestSingBoxConfig::versionParsing_data() {
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<QString>("version");
  QTest::newRow("release") << QByteArray("sing-box version 1.13.3\n\nEnvironment: go1.24.1 linux/amd64\n") << "1.13.3";
  // A missing third part is filled with zero.
  QTest::newRow("two parts") << QByteArray("sing-box version 1.12") << "1.12.0";
  QTest::newRow("pre-release") << QByteArray("sing-box version 1.14.0-alpha.2") << "1.14.0";
  // A version number alone is not enough; the output has to name sing-box.
  QTest::newRow("other program") << QByteArray("v2ray 5.1.0") << "";
}

void TestSingBoxConfig::versionParsing() {
  QFETCH(QByteArray, output);
  QFETCH(QString, version);
  const auto parsed = singbox::parseVersion(output);
  // An empty result is compared as an empty string. QString treats null and empty as equal, so the
  // last row matches.
  QCOMPARE(parsed ? parsed->toString() : QString(), version);
}

// Of 100 lines the tail holds the last forty, 61 to 100, and the excerpt joins the last twenty, 81
// to 100. Older lines are dropped as new ones arrive, so a long-running process does not make the
// tail grow.
void TestSingBoxConfig::tailKeepsFortyAndQuotesTwenty() {
  singbox::LogTail tail;
  for (const QString& line : numbered(1, 100)) tail.append(line);
  QCOMPARE(tail.lines(), numbered(61, 100));
  QCOMPARE(tail.excerpt(), numbered(81, 100).join(u'\n'));
  singbox::LogTail short_;
  for (const QString& line : numbered(1, 3)) short_.append(line);
  // With fewer than twenty lines the excerpt is simply all of them, without padding and without a
  // final line end.
  QCOMPARE(short_.excerpt(), QStringLiteral("line 1\nline 2\nline 3"));
}

void TestSingBoxConfig::failureMessageShape() {
  // With an empty excerpt no line end is added after the reason.
  QCOMPARE(singbox::startFailureMessage(QStringLiteral("Bad state: sing-box exited during start (code 1)"), QString()),
           QStringLiteral("Could not start the VPN engine. Bad state: sing-box exited during start (code 1)"));
  // A non-empty excerpt starts on a line of its own below the reason.
  QCOMPARE(singbox::startFailureMessage(QStringLiteral("TimeoutException: ") + singbox::kStartTimeoutMessage,
                                        QStringLiteral("a\nb")),
           QStringLiteral(
               "Could not start the VPN engine. TimeoutException: sing-box did not report \"started\" in 15 s\na\nb"));
}

void TestSingBoxConfig::lineSplitting_data() {
  QTest::addColumn<QList<QByteArray>>("chunks");
  QTest::addColumn<QStringList>("lines");
  QTest::newRow("lf") << QList<QByteArray>{"a\nb\n"} << QStringList{"a", "b"};
  // The CR at the end of one read and the LF at the start of the next are one line end. Treating
  // them apart would add an empty line between a and b.
  QTest::newRow("crlf across chunks") << QList<QByteArray>{"a\r", "\nb\r\n"} << QStringList{"a", "b"};
  // A CR without LF ends a line too, so two in a row enclose an empty one. The final c has no line
  // end and comes out through finish.
  QTest::newRow("lone cr") << QList<QByteArray>{"a\rb\r\rc"} << QStringList{"a", "b", "", "c"};
  QTest::newRow("line across chunks") << QList<QByteArray>{"sing-box st", "arted (0.05s)\n"}
                                      << QStringList{"sing-box started (0.05s)"};
  // Each invalid byte becomes one replacement character and the rest of the line survives. The
  // space after the second escape is needed in the source as well, since the F of FATAL would
  // otherwise be read as a hex digit.
  QTest::newRow("invalid utf-8 kept") << QList<QByteArray>{"ok \xff\xfe FATAL\n"}
                                      << QStringList{QStringLiteral("ok \uFFFD\uFFFD FATAL")};
  // The two bytes of one letter arrive in separate reads, so bytes have to be joined before they
  // are decoded.
  QTest::newRow("utf-8 split in a chunk") << QList<QByteArray>{"\xd0", "\x91\n"} << QStringList{QStringLiteral("Б")};
  // An empty read must not make the splitter forget that the last byte was a CR.
  QTest::newRow("empty read between cr and lf") << QList<QByteArray>{"a\r", "", "\nb\n"} << QStringList{"a", "b"};
  // A line longer than this limit is cut into pieces, so input without line ends cannot fill the
  // buffer without bound.
  const qsizetype cut = singbox::LineSplitter::kMaxLine;
  // The first kMaxLine bytes form one line and the five left over the next; the following line is
  // not affected.
  QTest::newRow("long line in one read") << QList<QByteArray>{QByteArray(cut + 5, 'x') + "\nok\n"}
                                         << QStringList{QString(cut, u'x'), QString(5, u'x'), "ok"};
  // The limit counts across reads: kMaxLine - 1 bytes and then 6 more make kMaxLine + 5, cut as in
  // the row above.
  QTest::newRow("long line over reads") << QList<QByteArray>{QByteArray(cut - 1, 'x'), QByteArray(6, 'x') + "\n"}
                                        << QStringList{QString(cut, u'x'), QString(5, u'x')};
}

void TestSingBoxConfig::lineSplitting() {
  QFETCH(QList<QByteArray>, chunks);
  QFETCH(QStringList, lines);
  // One splitter serves all chunks of a row, because the unfinished line and a pending CR are
  // carried from one feed to the next.
  singbox::LineSplitter splitter;
  QStringList seen;
  const auto collect = [&seen](const QString& line) { seen.append(line); };
  for (const QByteArray& chunk : chunks) splitter.feed(chunk, collect);
  // Hands over a last line that had no line end. After input that ended with one it adds nothing:
  // a, LF, b, LF gives two lines, not three.
  splitter.finish(collect);
  QCOMPARE(seen, lines);
}

#ifndef _WIN32
void TestSingBoxConfig::ownerOnlyFile() {
  QTemporaryDir root;
  // The parent directory does not exist either, so the writer has to create the whole path.
  const QString dir = root.filePath(QStringLiteral("nested/vuzevavo"));
  QVERIFY(singbox::writeOwnerOnlyFile(dir, QStringLiteral("f.json"), "first"));
  // Writing again replaces the content; nothing of the first text may remain.
  QVERIFY(singbox::writeOwnerOnlyFile(dir, QStringLiteral("f.json"), "second"));
  QFile file(QDir(dir).filePath(QStringLiteral("f.json")));
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), QByteArray("second"));
  // The configuration carries credentials, so both the directory and the file are limited to their
  // owner.
  QCOMPARE(modeOf(dir), 0700);
  QCOMPARE(modeOf(file.fileName()), 0600);
  // A link planted where the directory should be is refused.
  QVERIFY(QFile::link(root.path(), root.filePath(QStringLiteral("planted"))));
  // The link leads to an existing directory, so a check that followed links would accept it.
  QVERIFY(!singbox::writeOwnerOnlyFile(root.filePath(QStringLiteral("planted")), QStringLiteral("f.json"), "x"));
}
#endif

void TestSingBoxConfig::windowsPathsAndCommands() {
  QCOMPARE(WindowsSingBoxSystem::executablePathIn(QStringLiteral("C:\\Program Files\\OrvexProxy")),
           QStringLiteral("C:\\Program Files\\OrvexProxy\\sing-box.exe"));
  WindowsSingBoxSystem system(QStringLiteral("C:\\App"));
  QCOMPARE(system.executablePath(), QStringLiteral("C:\\App\\sing-box.exe"));
  // The elevated sing-box reads its configuration from the client's pipe: no folder, no file.
  QVERIFY(system.configOnStandardInput());
  QCOMPARE(system.configDirectory(), QString());
  QCOMPARE(system.missingExecutableMessage(), QStringLiteral("sing-box.exe not found next to the app."));
  QCOMPARE(system.logTag(), QStringLiteral("[VpnEngineWindows]"));

  test::RecordingCommandRunner runner;
  // Every command fails, as on a machine without them: the steps still run to the end.
  runner.answers.insert(QStringLiteral("route delete 0.0.0.0 mask 128.0.0.0"), CommandResult{});
  // Before any launch there is no leftover to look for, and no command ends anything by name.
  test::runTask(system.endLeftovers(runner));
  test::runTask(system.cleanupRoutes(runner));
  QCOMPARE(runner.commands, (QList<EngineCommand>{
                                {"route", {"delete", "0.0.0.0", "mask", "128.0.0.0"}},
                                {"route", {"delete", "128.0.0.0", "mask", "128.0.0.0"}},
                                {"netsh", {"interface", "ip", "set", "interface", "orvex-tun", "admin=disable"}},
                            }));
}

void TestSingBoxConfig::windowsLeftoverDecision_data() {
  QTest::addColumn<qint64>("launched");
  QTest::addColumn<QString>("image");
  QTest::addColumn<qint64>("ended");
  const QString ours = QStringLiteral("C:\\Program Files\\OrvexProxy\\sing-box.exe");
  QTest::newRow("our sing-box") << qint64(4242) << ours << qint64(4242);
  QTest::newRow("other case and separators")
      << qint64(4242) << QStringLiteral("c:/program files/orvexproxy/SING-BOX.EXE") << qint64(4242);
  QTest::newRow("long-path form") << qint64(4242)
                                  << QStringLiteral("\\\\?\\C:\\Program Files\\OrvexProxy\\sing-box.exe")
                                  << qint64(4242);
  QTest::newRow("another user's sing-box")
      << qint64(4242) << QStringLiteral("C:\\Users\\bob\\tools\\sing-box.exe") << qint64(0);
  QTest::newRow("a folder named like ours")
      << qint64(4242) << QStringLiteral("C:\\Program Files\\OrvexProxy2\\sing-box.exe") << qint64(0);
  QTest::newRow("pid reused by another program")
      << qint64(4242) << QStringLiteral("C:\\Windows\\System32\\svchost.exe") << qint64(0);
  QTest::newRow("no longer runs") << qint64(4242) << QString() << qint64(0);
  QTest::newRow("nothing launched") << qint64(0) << ours << qint64(0);
  QTest::newRow("negative") << qint64(-4) << ours << qint64(0);
  QTest::newRow("beyond a Windows pid") << qint64(99999999999) << ours << qint64(0);
}

void TestSingBoxConfig::windowsLeftoverDecision() {
  QFETCH(qint64, launched);
  QFETCH(QString, image);
  QFETCH(qint64, ended);
  const auto decided = WindowsSingBoxSystem::leftoverToEnd(
      launched, image, WindowsSingBoxSystem::executablePathIn(QStringLiteral("C:\\Program Files\\OrvexProxy")));
  QCOMPARE(decided.value_or(0), ended);
}

#ifndef _WIN32
void TestSingBoxConfig::linuxCleanupTouchesOnlyOurRules_data() {
  QTest::addColumn<CommandResult>("v4");
  QTest::addColumn<CommandResult>("v6");
  QTest::addColumn<CommandResult>("v6Flush");
  QTest::addColumn<QStringList>("commands");
  // Another sing-box user's rules (9000-9010) and the system's own stay untouched.
  const CommandResult mixed{true, 0,
                            R"([{"priority":0,"src":"all","table":"local"},{"priority":9000,"table":"2022"},
                                {"priority":9100,"table":"2102"},{"priority":9100,"table":"2102"},
                                {"priority":9110,"action":"unreachable"},{"priority":9111},
                                {"priority":32766,"table":"main"}])"};
  const CommandResult systemOnly{true, 0,
                                 R"([{"priority":0,"src":"all","table":"local"},{"priority":32766,"table":"main"}])"};
  const CommandResult unreadable{true, 0, "not json"};
  const CommandResult failed{true, 2, ""};
  const CommandResult flushed{true, 0, ""};
  QTest::newRow("rules of ours among others; unreadable listing")
      << mixed << unreadable << flushed
      << QStringList{"ip -j -4 rule show",           "ip -4 rule del priority 9100", "ip -4 rule del priority 9100",
                     "ip -4 rule del priority 9110", "ip -4 route flush table 2102", "ip -j -6 rule show",
                     "ip -6 route flush table 2102"};
  // What a sing-box that ended on SIGTERM leaves: nothing, so nothing is deleted or flushed.
  QTest::newRow("nothing of ours") << systemOnly << CommandResult{true, 0, "[]"} << flushed
                                   << QStringList{"ip -j -4 rule show", "ip -j -6 rule show"};
  QTest::newRow("listing fails") << failed << systemOnly << flushed
                                 << QStringList{"ip -j -4 rule show", "ip -4 route flush table 2102",
                                                "ip -j -6 rule show"};
  // What a SIGKILLed sing-box leaves: its IPv6 "unreachable" rule, but no IPv6 route, so the kernel
  // has no such table to flush. The rules are gone all the same.
  const CommandResult unreachableV6{true, 0, R"([{"priority":9100,"src":"all","action":"unreachable"}])"};
  CommandResult noTable{true, 2, ""};
  noTable.standardError = "Error: ipv6: FIB table does not exist.\nFlush terminated\n";
  QTest::newRow("IPv6 rule without a table")
      << systemOnly << unreachableV6 << noTable
      << QStringList{"ip -j -4 rule show", "ip -j -6 rule show", "ip -6 rule del priority 9100",
                     "ip -6 route flush table 2102"};
}

void TestSingBoxConfig::linuxCleanupTouchesOnlyOurRules() {
  QFETCH(CommandResult, v4);
  QFETCH(CommandResult, v6);
  QFETCH(CommandResult, v6Flush);
  QFETCH(QStringList, commands);
  QTemporaryDir root;
  LinuxSingBoxOptions options;
  options.applicationDirectory = root.path();
  options.searchPath = false;
  options.stateDirectory = root.filePath(QStringLiteral("state"));
  options.sysClassNet = root.filePath(QStringLiteral("net"));
  LinuxSingBoxSystem system(options);
  QCOMPARE(QString::fromStdString(system.inboundExtras().dump()),
           QStringLiteral(R"({"iproute2_table_index":2102,"iproute2_rule_index":9100})"));

  test::RecordingCommandRunner runner;
  runner.answers.insert(QStringLiteral("ip -j -4 rule show"), v4);
  runner.answers.insert(QStringLiteral("ip -j -6 rule show"), v6);
  runner.answers.insert(QStringLiteral("ip -6 route flush table 2102"), v6Flush);
  test::runTask(system.cleanupRoutes(runner));
  QCOMPARE(runner.recorded(), commands);

  // Done once, it is not done again until a sing-box has run.
  runner.commands.clear();
  test::runTask(system.cleanupRoutes(runner));
  QCOMPARE(runner.recorded(), QStringList());

  // Our interface left behind: its resolver settings and the link go, whenever it is there.
  QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("net/orvex-tun"))));
  test::runTask(system.cleanupRoutes(runner));
  QCOMPARE(runner.recorded(), (QStringList{"resolvectl revert orvex-tun", "ip link delete orvex-tun"}));

  // After a launch the rules are looked for again.
  QVERIFY(QDir(root.filePath(QStringLiteral("net"))).rmdir(QStringLiteral("orvex-tun")));
  system.processLaunched(4242, root.filePath(QStringLiteral("state/singbox-config.json")));
  runner.commands.clear();
  test::runTask(system.cleanupRoutes(runner));
  QCOMPARE(runner.recorded(), commands);

  // A deletion or flush that failed leaves the cleanup to be done again (where there was any).
  system.processLaunched(4243, root.filePath(QStringLiteral("state/singbox-config.json")));
  runner.answers.insert(QStringLiteral("ip -4 route flush table 2102"), CommandResult{true, 1, ""});
  runner.answers.insert(QStringLiteral("ip -6 route flush table 2102"), CommandResult{true, 1, ""});
  runner.answers.insert(QStringLiteral("ip -4 rule del priority 9100"), CommandResult{true, 1, ""});
  runner.commands.clear();
  test::runTask(system.cleanupRoutes(runner));
  runner.commands.clear();
  test::runTask(system.cleanupRoutes(runner));
  const bool somethingToRemove = commands.size() > 2;
  QCOMPARE(!runner.recorded().isEmpty(), somethingToRemove);
}

// sing-box's own sockets carry the mark the kill switch lets through, whatever the backend sent.
void TestSingBoxConfig::routeExtrasMarkTheEnginesTraffic_data() {
  QTest::addColumn<QString>("backend");
  QTest::addColumn<QString>("route");
  // The run's own mark, the one the kill switch's table lets through.
  const QString mark = QString::number(killswitch::engineMark());
  QTest::newRow("no route") << R"({"outbounds":[]})"
                            << R"({"auto_detect_interface":true,"default_mark":)" + mark + u'}';
  QTest::newRow("route kept, mark replaced")
      << R"({"route":{"final":"Select","default_mark":7}})"
      << R"({"final":"Select","default_mark":)" + mark + R"(,"auto_detect_interface":true})";
  QTest::newRow("route not an object: left for sing-box to refuse") << R"({"route":[1]})"
                                                                    << R"([1])";
}

void TestSingBoxConfig::routeExtrasMarkTheEnginesTraffic() {
  QFETCH(QString, backend);
  QFETCH(QString, route);
  QTemporaryDir root;
  LinuxSingBoxOptions options;
  options.applicationDirectory = root.path();
  options.searchPath = false;
  options.stateDirectory = root.filePath(QStringLiteral("state"));
  const LinuxSingBoxSystem system(options);
  const ordered_json written = ordered_json::parse(
      singbox::buildDesktopConfig(backend, singbox::tunInbound(false), false, system.routeExtras()));
  QCOMPARE(QString::fromStdString(written["route"].dump()), route);
}

// The engine runs in a network namespace of its own (a test's, a helper's): the leftover link it
// looks for is that namespace's, which /sys/class/net of the mount it inherited does not show.
void TestSingBoxConfig::linkCheckSeesTheEnginesNamespace() {
  if (::geteuid() != 0) QSKIP("needs root: the test makes a network namespace with a link in it");
  const int home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  QVERIFY(home >= 0);
  if (::unshare(CLONE_NEWNET) != 0) QSKIP("cannot create a network namespace");
  const bool made = test::runCommand(QStringLiteral("ip"), {"tuntap", "add", "orvex-tun", "mode", "tun"}) == 0;
  QTemporaryDir root;
  LinuxSingBoxOptions options;
  options.applicationDirectory = root.path();
  options.searchPath = false;
  options.stateDirectory = root.filePath(QStringLiteral("state"));
  LinuxSingBoxSystem system(options);
  test::RecordingCommandRunner runner;
  test::runTask(system.cleanupRoutes(runner));
  const QStringList recorded = runner.recorded();
  QVERIFY(::setns(home, CLONE_NEWNET) == 0);
  ::close(home);
  QVERIFY(made);
  QVERIFY2(recorded.contains(QStringLiteral("ip link delete orvex-tun")), qPrintable(recorded.join(u'|')));
}
#endif

// None of these tests needs a window, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestSingBoxConfig)
#include "tst_singbox_config.moc"

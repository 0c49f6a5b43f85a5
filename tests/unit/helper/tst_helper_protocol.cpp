// The helper's protocol, settings and latency targets as plain data.
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "helper/helper_config_linux.h"
#include "helper/helper_latency_linux.h"
#include "helper/helper_service_linux.h"
#include "vpn/engine/helper_protocol_linux.h"

using namespace orvex::helper;

// Most cases call the helper's functions directly on made-up values. Two touch the system:
// trustedPaths changes modes on real files, and processesAreKnownByStartTime looks up this very
// process.
class TestHelperProtocol : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Every request the protocol has, and nothing it has not: names round-trip, others are unknown.
  void requestNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    for (const char* name :
         {"version", "connect", "disconnect", "status", "events", "engage", "lift", "recover", "latency"})
      QTest::newRow(name) << QString::fromLatin1(name) << true;
    // Matching is exact: a capital letter, a trailing space or an empty name makes a request
    // unknown. The quotes in the row title keep the last two visible in the test log.
    for (const char* name : {"run", "exec", "write", "Connect", "", "connect ", "setSingBoxPath"})
      QTest::newRow(qPrintable(QStringLiteral("unknown: '%1'").arg(QString::fromLatin1(name))))
          << QString::fromLatin1(name) << false;
  }
  void requestNames() {
    QFETCH(QString, name);
    QFETCH(bool, known);
    const std::optional<Request> request = requestNamed(name.toStdString());
    QCOMPARE(request.has_value(), known);
    if (request) QCOMPARE(QString::fromStdString(std::string(requestName(*request))), name);
  }

  void decodeTakesObjectsWithinTheLimits_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("object") << QByteArray(R"({"id":1,"request":"status"})") << true;
    QTest::newRow("array") << QByteArray("[1,2]") << false;
    QTest::newRow("number") << QByteArray("42") << false;
    QTest::newRow("broken") << QByteArray(R"({"id":1,)") << false;
    // The outer object is one level itself, so kMaxDepth - 1 arrays inside it reach the limit
    // exactly, and the next row goes one past it.
    QTest::newRow("a configuration nested as deep as allowed")
        << QByteArray("{\"a\":" + QByteArray(kMaxDepth - 1, '[') + QByteArray(kMaxDepth - 1, ']') + "}") << true;
    QTest::newRow("one level deeper") << QByteArray("{\"a\":" + QByteArray(kMaxDepth, '[') +
                                                    QByteArray(kMaxDepth, ']') + "}")
                                      << false;
    // Far beyond the limit the answer must still be a plain refusal, and not a stack used up by
    // recursion.
    QTest::newRow("100000 levels") << QByteArray("{\"a\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}")
                                   << false;
    // Well-formed and shallow, so only its length can have it refused: the value alone fills
    // kMaxLine, and the text around it adds 13 bytes.
    QTest::newRow("longer than a line may be")
        << QByteArray("{\"config\":\"" + QByteArray(kMaxLine, 'x') + "\"}") << false;
  }
  void decodeTakesObjectsWithinTheLimits() {
    QFETCH(QByteArray, line);
    QFETCH(bool, accepted);
    QCOMPARE(decode(line).has_value(), accepted);
  }

  void encodeIsOneLine() {
    Message message = Message::object();
    // A newline ends a message on the wire, so one inside a value has to be escaped. The count
    // below allows only the final one.
    message["message"] = "two\nlines";
    // These bytes are not valid UTF-8. Encoding must still produce a line; what becomes of them is
    // not checked.
    message["bytes"] = std::string("\xff\xfe");
    const QByteArray line = encode(message);
    QCOMPARE(line.count('\n'), 1);
    QVERIFY(line.endsWith('\n'));
    // The ending newline is cut off first, because decode is given lines as LineBuffer hands them
    // out, without it.
    QCOMPARE(decode(line.chopped(1)).value()["message"], "two\nlines");
  }

  // Lines come whole however the stream is cut; one past the limit ends the connection.
  void lineBufferCutsAndBounds() {
    LineBuffer buffer;
    QList<QByteArray> lines;
    const auto collect = [&lines](const QByteArray& line) { lines.append(line); };
    // One whole line and the start of a second: the first is handed out at once and the rest waits
    // in the buffer.
    QVERIFY(buffer.feed("{\"a\":1}\n{\"b\"", collect));
    // This completes the second line, skips the empty one and leaves the third waiting, as no
    // newline has come yet.
    QVERIFY(buffer.feed(":2}\n\n{\"c\":3}", collect));
    QCOMPARE(lines, (QList<QByteArray>{"{\"a\":1}", "{\"b\":2}"}));
    QVERIFY(buffer.feed("\n", collect));
    QCOMPARE(lines.size(), 3);

    LineBuffer flood;
    // Exactly kMaxLine bytes may wait for their newline; a single byte more makes feed return
    // false.
    QVERIFY(flood.feed(QByteArray(kMaxLine, 'x'), collect));
    QVERIFY(!flood.feed("y", collect));
    LineBuffer exact;
    // The newline does not count towards the limit, so a line of exactly kMaxLine still comes
    // through whole.
    QVERIFY(exact.feed(QByteArray(kMaxLine, 'x') + '\n', collect));
    QCOMPARE(lines.last().size(), kMaxLine);
  }

  void helperSettings_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("singBox");
    QTest::addColumn<QString>("group");
    // With no settings at all, the path given to parseHelperConfig as its default is used and no
    // group is named.
    QTest::newRow("empty: beside the helper") << QByteArray() << true << "/opt/o/sing-box"
                                              << "";
    // Spaces around keys and values go, and a # starts a comment at the head of a line or after a
    // value.
    QTest::newRow("both, with comments and blanks")
        << QByteArray("# ours\n sing-box = /usr/bin/sing-box  \n\nallow-group=orvexproxy # who\n") << true
        << "/usr/bin/sing-box"
        << "orvexproxy";
    QTest::newRow("a path is cleaned") << QByteArray("sing-box=/usr/lib/../bin//sing-box\n") << true
                                       << "/usr/bin/sing-box"
                                       << "";
    // This and the next two rows must refuse the whole text: a bad line is neither skipped nor
    // replaced by the default. Their last two columns are never read, since helperSettings returns
    // early.
    QTest::newRow("a relative sing-box") << QByteArray("sing-box=sing-box\n") << false << ""
                                         << "";
    QTest::newRow("an unknown key") << QByteArray("command=/bin/sh\n") << false << ""
                                    << "";
    QTest::newRow("a key without a value") << QByteArray("allow-group\n") << false << ""
                                           << "";
  }
  void helperSettings() {
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QFETCH(QString, singBox);
    QFETCH(QString, group);
    QString problem;
    const std::optional<HelperConfig> config = parseHelperConfig(text, QStringLiteral("/opt/o/sing-box"), &problem);
    QCOMPARE(config.has_value(), accepted);
    if (!config) {
      QVERIFY(problem.contains(QStringLiteral("line")));
      return;
    }
    QCOMPARE(config->singBoxPath, singBox);
    QCOMPARE(config->allowGroup, group);
  }

  // A file anyone else may change, or one in a folder anyone may write, is never trusted.
  void trustedPaths() {
    // Made below the working directory, because the folders above a path count as well and their
    // state can then be tested separately.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/trust-XXXXXX"));
    QVERIFY(dir.isValid());
    const uint me = ::geteuid();
    const QString file = dir.filePath(QStringLiteral("helper.conf"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(file).constData(), 0644);
    // The working directory may itself fail the check, for instance when its group can write to
    // it. Then the cases that expect acceptance are skipped, while the refusals must hold either
    // way.
    const bool parentsTrusted = trustedPath(QDir::currentPath(), me);
    if (parentsTrusted) QVERIFY(trustedPath(file, me));
    ::chmod(QFile::encodeName(file).constData(), 0664);
    // Write permission for the group is enough for a refusal. The mode is then put back, so that
    // the next refusal can only come from the folder.
    QVERIFY(!trustedPath(file, me));
    ::chmod(QFile::encodeName(file).constData(), 0644);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    QVERIFY(!trustedPath(file, me));
    // Sticky, as /tmp: others cannot rename or remove the file.
    ::chmod(QFile::encodeName(dir.path()).constData(), 01777);
    if (parentsTrusted) QVERIFY(trustedPath(file, me));
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString link = dir.filePath(QStringLiteral("link.conf"));
    QVERIFY(QFile::link(file, link));
    // The link's target has just been accepted with these modes, so it is the link itself that is
    // refused.
    QVERIFY(!trustedPath(link, me));
    QVERIFY(!trustedPath(QStringLiteral("relative/helper.conf"), me));
    QVERIFY(!trustedPath(dir.filePath(QStringLiteral("absent.conf")), me));
    // Another user's file.
    if (me == 0) {
      // Only root can give a file away, so this case needs the test to run as root.
      QVERIFY(::chown(QFile::encodeName(file).constData(), 65534, 65534) == 0);
      QVERIFY(!trustedPath(file, 0));
    }
  }

  void latencyTargetsOfAConfiguration_data() {
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("targets");
    // The urltest entry carries a server and port on purpose: groups must be left out by their
    // type, not for want of an address. The IPv6 host shows no brackets because host and port are
    // separate fields, joined only by this test.
    QTest::newRow("proxies, not groups or built-ins")
        << R"({"outbounds":[{"type":"selector","tag":"Select","outbounds":["a"]},{"type":"urltest","tag":"Auto","server":"127.0.0.1","server_port":1},{"type":"vless","tag":"a","server":"nl1.example","server_port":443},{"type":"direct","tag":"direct"},{"type":"trojan","tag":"b","server":"2001:db8::1","server_port":8443}]})"
        << QStringList{"a nl1.example:443", "b 2001:db8::1:8443"};
    // 0 and 65536 lie just outside the port range, and 65535 is the last one inside. A port given
    // as text is not converted, and an entry with an empty server or no tag is dropped without
    // losing the others.
    QTest::newRow("ports out of range and wrong types go")
        << R"({"outbounds":[{"type":"vless","tag":"a","server":"h","server_port":0},{"type":"vless","tag":"b","server":"h","server_port":65536},{"type":"vless","tag":"c","server":"h","server_port":"443"},{"type":"vless","tag":"d","server":"","server_port":443},{"type":"vless","server":"h","server_port":443},{"type":"vless","tag":"e","server":"h","server_port":65535}]})"
        << QStringList{"e h:65535"};
    // Valid JSON of the wrong shape gives an empty list and no error, here and in the next row.
    QTest::newRow("not a configuration") << "[1]" << QStringList{};
    QTest::newRow("no outbounds") << R"({"outbounds":{}})" << QStringList{};
  }
  void latencyTargetsOfAConfiguration() {
    QFETCH(QString, config);
    QFETCH(QStringList, targets);
    QStringList found;
    for (const LatencyTarget& target : latencyTargets(config))
      found.append(QStringLiteral("%1 %2:%3").arg(target.tag, target.host).arg(target.port));
    QCOMPARE(found, targets);
  }

  void latencyTargetsAreCapped() {
    QString config = QStringLiteral(R"({"outbounds":[)");
    for (int i = 0; i < 100; ++i)
      config +=
          QStringLiteral(R"(%1{"type":"vless","tag":"t%2","server":"h","server_port":443})").arg(i ? "," : "").arg(i);
    config += QStringLiteral("]}");
    // A list that is too long is cut, not refused. This shows a cap only while kMaxLatencyTargets
    // stays below the 100 entries built above.
    QCOMPARE(latencyTargets(config).size(), kMaxLatencyTargets);
  }

  // Who may ask, by the kernel's credentials and polkit's answer.
  void whoMayAsk_data() {
    QTest::addColumn<uint>("uid");
    QTest::addColumn<uint>("gid");
    QTest::addColumn<QList<quint32>>("groups");
    QTest::addColumn<int>("polkit");
    QTest::addColumn<bool>("groupConfigured");
    QTest::addColumn<bool>("allowed");
    const int absent = int(PolkitAnswer::absent), yes = int(PolkitAnswer::allowed), no = int(PolkitAnswer::refused),
              unusable = int(PolkitAnswer::unusable);
    // Root and the helper's own user pass whatever polkit says, hence the refusal in this row. For
    // others a clear yes or no from polkit is final, and the configured group counts only when
    // polkit is absent or unusable.
    QTest::newRow("root") << 0u << 0u << QList<quint32>{} << no << false << true;
    QTest::newRow("the helper's own user") << 4242u << 4242u << QList<quint32>{} << absent << false << true;
    QTest::newRow("the active session's user") << 1000u << 1000u << QList<quint32>{} << yes << false << true;
    QTest::newRow("polkit says no, even to a member") << 1000u << 1000u << QList<quint32>{500} << no << true << false;
    QTest::newRow("no polkit: a member by a supplementary group")
        << 1000u << 1000u << QList<quint32>{27, 500} << absent << true << true;
    QTest::newRow("no polkit: a member by the primary group")
        << 1000u << 500u << QList<quint32>{} << absent << true << true;
    QTest::newRow("polkit unusable: a member") << 1000u << 1000u << QList<quint32>{500} << unusable << true << true;
    QTest::newRow("no polkit: not a member") << 1000u << 1000u << QList<quint32>{27} << absent << true << false;
    // The peer belongs to group 500 in both ways, yet with no group configured membership gives no
    // right.
    QTest::newRow("no polkit, no group named") << 1000u << 500u << QList<quint32>{500} << absent << false << false;
  }
  void whoMayAsk() {
    QFETCH(uint, uid);
    QFETCH(uint, gid);
    QFETCH(QList<quint32>, groups);
    QFETCH(int, polkit);
    QFETCH(bool, groupConfigured);
    QFETCH(bool, allowed);
    Peer peer;
    peer.uid = uid;
    peer.gid = gid;
    peer.groups = groups;
    AccessRules rules;
    // 500 is the group the rows refer to, and 4242 below is the helper's own user. Without this
    // line allowedGroup stays unset.
    if (groupConfigured) rules.allowedGroup = 500;
    QCOMPARE(mayAsk(peer, 4242, rules, PolkitAnswer(polkit)), allowed);
  }

  void polkitIsAskedAboutTheProcessWithoutInteraction() {
    Peer peer;
    peer.uid = 1000;
    peer.pid = 321;
    peer.startTime = 98765;
    // The subject is pid, start time and uid in that order. With the start time in it, a later
    // process that gets the same pid does not match.
    QCOMPARE(pkcheckArguments(peer),
             (QStringList{"--action-id", "org.orvexproxy.helper.use", "--process", "321,98765,1000"}));
    QCOMPARE(polkitAnswerOf(true, 0), PolkitAnswer::allowed);
    QCOMPARE(polkitAnswerOf(true, 1), PolkitAnswer::refused);
    // 2: it would need the user to authenticate, which the helper never asks for.
    QCOMPARE(polkitAnswerOf(true, 2), PolkitAnswer::refused);
    // Unusable differs from refused in its effect: mayAsk then goes on to the group, as the rows
    // of whoMayAsk show. An exit code of 0 means nothing when the first argument is false.
    QCOMPARE(polkitAnswerOf(true, 127), PolkitAnswer::unusable);
    QCOMPARE(polkitAnswerOf(false, 0), PolkitAnswer::unusable);
  }

  // A peer is known by its pid and the start time of that process: a reused pid is someone else.
  void processesAreKnownByStartTime() {
    const std::optional<quint64> mine = processStartTime(::getpid());
    QVERIFY(mine.has_value());
    Peer peer;
    peer.pid = ::getpid();
    peer.startTime = *mine;
    QVERIFY(stillRuns(peer));
    // The pid is still alive, so only the start time, one off, can make this peer count as gone.
    peer.startTime = *mine + 1;
    QVERIFY(!stillRuns(peer));
    QVERIFY(!processStartTime(0));
    QVERIFY(!processStartTime(-5));
    // Far above the largest pid Linux hands out, so no process can have it.
    QVERIFY(!processStartTime(0x7ffffff0));
  }
};

QTEST_GUILESS_MAIN(TestHelperProtocol)
#include "tst_helper_protocol.moc"

// The server-group catalogue, the reading of the backend's configuration and the name mapping.
#include <QtTest>

#include "support/vpn_test_support.h"
#include "vpn/vpn_server.h"
#include "vpn/vpn_service.h"

using namespace orvex;
using nlohmann::ordered_json;
using Endpoints = QHash<QString, server_config::Endpoint>;

// Needed for the optional column that holds the chosen tag in catalogueServerForTag_data.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestVpnCatalogue : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void catalogueInDisplayOrder();
  // QtTest pairs a slot with the one of the same name ending in _data and runs the test once per
  // row. Renaming one without the other breaks the pair.
  void friendlyNames_data();
  void friendlyNames();
  void icons_data();
  void icons();
  void selectorOptions_data();
  void selectorOptions();
  void endpoints();
  void optionIndexAndSelectorTags();
  void catalogueServerForTag_data();
  void catalogueServerForTag();
  void displayLatency();
  void serverCopyFallsBack();
};

// Joins the fields of each server into one row, so a single comparison checks both the values and
// the order. The order is a contract here: other tests pick servers by position, such as 3 for
// secure and 5 for maxStealth.
void TestVpnCatalogue::catalogueInDisplayOrder() {
  const QList<VpnServer>& catalogue = vpnServerCatalogue();
  QStringList rows;
  for (const VpnServer& s : catalogue)
    rows.append(QStringList{s.tag, s.name, s.badge, s.description, s.isAuto ? "auto" : "-"}.join(u'|'));
  QCOMPARE(rows, (QStringList{
                     "auto|Auto||Fastest server automatically|auto",
                     "fast|Fast|⚡|Best throughput|-",
                     "mobile|Mobile|⚡|Tuned for mobile networks|-",
                     "secure|Secure|⚡|Maximum privacy|-",
                     "stealth|Stealth|⚡|Bypasses blocking|-",
                     "maxStealth|Max Stealth|⚡|Aggressive DPI obfuscation|-",
                 }));
  // The ordered list must equal the catalogue, so display order and storage order are the same.
  QCOMPARE(orderedServers(), catalogue);
  QCOMPARE(autoVpnServer().tag, QStringLiteral("auto"));
}

// Known groups are found by Russian or English keywords in any letter case. Other texts keep their
// own wording up to the section sign, trimmed.
void TestVpnCatalogue::friendlyNames_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("name");
  QTest::newRow("russian max stealth") << "Макс Стелс § NL-2"
                                       << "Max Stealth";
  // This text also contains "stealth", so the longer name has to be tested first or the group
  // would be taken for plain Stealth.
  QTest::newRow("max stealth before stealth") << "MAX STEALTH 1"
                                              << "Max Stealth";
  QTest::newRow("stealth with number") << "Stealth-2"
                                       << "Stealth";
  QTest::newRow("russian stealth") << "Стелс § 2"
                                   << "Stealth";
  QTest::newRow("russian fast") << "Быстрый"
                                << "Fast";
  // A keyword matches inside a longer word too, so "Fastest" counts as Fast.
  QTest::newRow("fast in a word") << "Fastest NL"
                                  << "Fast";
  QTest::newRow("stable") << "Stable § DE"
                          << "Stable";
  QTest::newRow("russian mobile") << "Мобильный"
                                  << "Mobile";
  QTest::newRow("secure") << "secure-1"
                          << "Secure";
  QTest::newRow("russian secure") << "Защита+"
                                  << "Secure";
  QTest::newRow("other with section") << "Germany § 3"
                                      << "Germany";
  QTest::newRow("other keeps case") << "  Nederland  "
                                    << "Nederland";
  // Nothing stands before the sign, so the name is empty. Callers have to expect that.
  QTest::newRow("only a section") << "§ 1"
                                  << "";
  // The cut removes everything after the sign, including text on following lines.
  QTest::newRow("section over lines") << "Japan §\nTokyo"
                                      << "Japan";
}

void TestVpnCatalogue::friendlyNames() {
  QFETCH(QString, text);
  QFETCH(QString, name);
  QCOMPARE(friendlyServerName(text), name);
}

void TestVpnCatalogue::icons_data() {
  QTest::addColumn<QString>("tag");
  QTest::addColumn<QString>("icon");
  QTest::newRow("auto") << "auto"
                        << "refresh";
  QTest::newRow("fast") << "fast"
                        << "bolt";
  // Stable has an icon and a friendly name although the catalogue has no such group.
  QTest::newRow("stable") << "stable"
                          << "hourglass";
  QTest::newRow("mobile") << "mobile"
                          << "antenna";
  QTest::newRow("secure") << "secure"
                          << "shield";
  QTest::newRow("stealth") << "stealth"
                           << "visibility_off";
  QTest::newRow("maxStealth") << "maxStealth"
                              << "lock";
  // An unknown tag gets the same icon as fast.
  QTest::newRow("unknown") << "germany"
                           << "bolt";
}

// Only the tag is filled in, which shows that the icon depends on nothing else in the server.
void TestVpnCatalogue::icons() {
  QFETCH(QString, tag);
  QFETCH(QString, icon);
  VpnServer server;
  server.tag = tag;
  QCOMPARE(iconForServer(server), icon);
}

// The read column separates two results that both look empty: a selector found without usable
// members (true) and no selector found at all (false).
void TestVpnCatalogue::selectorOptions_data() {
  QTest::addColumn<QString>("config");
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<bool>("read");
  QTest::newRow("auto dropped, order kept")
      << R"({"outbounds":[{"type":"selector","tag":"Select","outbounds":["Auto","Быстрый","Стелс § 1","Стелс § 2"]}]})"
      << QStringList{"Быстрый", "Стелс § 1", "Стелс § 2"} << true;
  // Entries that are not objects and selectors with another tag are skipped, and the search stops
  // at the first match, so "b" is not read.
  QTest::newRow("first matching selector wins")
      << R"({"outbounds":[{"type":"selector","tag":"Other","outbounds":["x"]},"junk",{"type":"selector","tag":"Select","outbounds":["a"]},{"type":"selector","tag":"Select","outbounds":["b"]}]})"
      << QStringList{"a"} << true;
  QTest::newRow("members become text")
      << R"({"outbounds":[{"type":"selector","tag":"Select","outbounds":[7,true,"Auto"]}]})" << QStringList{"7", "true"}
      << true;
  // The selector exists but its members are a string, so the result is an empty list that still
  // counts as read.
  QTest::newRow("selector without list") << R"({"outbounds":[{"type":"selector","tag":"Select","outbounds":"a"}]})"
                                         << QStringList{} << true;
  // The tag comparison is case-sensitive: "select" is not "Select".
  QTest::newRow("no Select selector") << R"({"outbounds":[{"type":"selector","tag":"select","outbounds":["a"]}]})"
                                      << QStringList{} << false;
  QTest::newRow("outbounds not a list") << R"({"outbounds":{"type":"selector"}})" << QStringList{} << false;
}

// Tests the reader alone first, then the same configuration through the service, where a failed
// read must not wipe the options already held.
void TestVpnCatalogue::selectorOptions() {
  QFETCH(QString, config);
  QFETCH(QStringList, options);
  QFETCH(bool, read);
  const auto result = server_config::readSelector(ordered_json::parse(config.toStdString()));
  QCOMPARE(result.has_value(), read);
  if (read) QCOMPARE(*result, options);

  // Through the service: a configuration without the selector keeps the previous options.
  test::FakeVpnApi api;
  test::FakeVpnEngine engine;
  test::TestSettings settings;
  VpnService service(api, *settings.settings, engine);
  QSignalSpy optionsChanged(&service, &VpnService::selectorOptionsChanged);
  test::runTask(service.prefetchServers());
  QCOMPARE(optionsChanged.size(), 1);
  // The same options again are no change.
  test::runTask(service.prefetchServers());
  QCOMPARE(optionsChanged.size(), 1);
  // Swaps the configuration only after two fetches of the fake's default one, so the service
  // already holds options that can be kept or replaced.
  api.config = ordered_json::parse(config.toStdString());
  test::runTask(service.prefetchServers());
  const QStringList previous{"Быстрый", "Стелс § 1", "Стелс § 2"};
  QCOMPARE(service.selectorOptions(), read ? options : previous);
  // The first row yields the same options as the default, so the count stays at 1 even though the
  // read succeeded. The row with "a" differs and raises it to 2, as does the one that empties the
  // list.
  QCOMPARE(optionsChanged.size(), read && options != previous ? 2 : 1);
}

void TestVpnCatalogue::endpoints() {
  // One entry is absent from the configuration and must survive, while the other is present with
  // old values and must be overwritten. The cache is merged into, not rebuilt.
  Endpoints endpoints{{"kept", {"old.example", 1}}, {"Быстрый", {"stale", 2}}};
  // The first five entries have complete addresses, so they can be left out only because of their
  // type. The later ones vary one field at a time: port, server, type or tag.
  server_config::cacheEndpoints(ordered_json::parse(R"({"outbounds":[
      {"type":"urltest","tag":"Auto","server":"u","server_port":1},
      {"type":"selector","tag":"Select","server":"s","server_port":1},
      {"type":"direct","tag":"direct","server":"d","server_port":1},
      {"type":"block","tag":"block","server":"b","server_port":1},
      {"type":"dns","tag":"dns","server":"n","server_port":1},
      {"type":"vless","tag":"Быстрый","server":"h1","server_port":443.0},
      {"type":"trojan","tag":"t","server":"h2","server_port":"443"},
      {"type":"trojan","tag":"t2","server":7,"server_port":443},
      {"tag":"untyped","server":"h3","server_port":8443.9},
      {"type":"hysteria2","tag":"huge","server":"h4","server_port":1e300},
      {"type":"vmess","tag":5,"server":"h5","server_port":1},
      "not an object"
  ]})"),
                                endpoints);
  // Numeric ports lose their fraction: 443.0 gives 443 and 8443.9 gives 8443. A port given as
  // text, a port out of range, and a server or tag that is not a string each drop the entry, while
  // a missing type does not.
  QCOMPARE(endpoints, (Endpoints{{"kept", {"old.example", 1}}, {"Быстрый", {"h1", 443}}, {"untyped", {"h3", 8443}}}));
  // Not a list: nothing changes.
  server_config::cacheEndpoints(ordered_json::parse(R"({"outbounds":{}})"), endpoints);
  QCOMPARE(endpoints.size(), 3);
}

// Options are indexed by their friendly name in lower case, so "Быстрый" is found under "fast" and
// "Germany § 3" under "germany".
void TestVpnCatalogue::optionIndexAndSelectorTags() {
  const auto index = server_config::optionIndex({"Быстрый", "Стелс § 1", "Стелс § 2", "Germany § 3"});
  QCOMPARE(index.value("fast"), QStringLiteral("Быстрый"));
  // Both Stelc options map to one key and the later one wins, which is why four options give three
  // entries.
  QCOMPARE(index.value("stealth"), QStringLiteral("Стелс § 2"));
  QCOMPARE(index.value("germany"), QStringLiteral("Germany § 3"));
  QCOMPARE(index.size(), 3);
  const QList<VpnServer>& catalogue = vpnServerCatalogue();
  // The automatic entry has no option of its own, so it yields no tag. Max Stealth, at position 5,
  // yields none either, because no option here carries that name; it does not fall back to
  // Stealth.
  QCOMPARE(server_config::selectorTagFor(catalogue[0], index), std::nullopt);
  QCOMPARE(server_config::selectorTagFor(catalogue[1], index), std::optional<QString>("Быстрый"));
  QCOMPARE(server_config::selectorTagFor(catalogue[4], index), std::optional<QString>("Стелс § 2"));
  QCOMPARE(server_config::selectorTagFor(catalogue[5], index), std::nullopt);
}

void TestVpnCatalogue::catalogueServerForTag_data() {
  QTest::addColumn<std::optional<QString>>("chosen");
  QTest::addColumn<QString>("expected");
  QTest::newRow("none is auto") << std::optional<QString>() << "auto";
  QTest::newRow("russian option") << std::optional<QString>("Стелс § 2") << "stealth";
  QTest::newRow("max stealth") << std::optional<QString>("Макс Стелс § NL-2") << "maxStealth";
  // The name is recognised as Stable, but the catalogue lacks that group, so the result is the
  // server selected beforehand.
  QTest::newRow("stable is not in the catalogue") << std::optional<QString>("Stable") << "secure";
  QTest::newRow("no match gives the selected server") << std::optional<QString>("Germany § 3") << "secure";
}

void TestVpnCatalogue::catalogueServerForTag() {
  QFETCH(std::optional<QString>, chosen);
  QFETCH(QString, expected);
  test::FakeVpnApi api;
  test::FakeVpnEngine engine;
  test::TestSettings settings;
  VpnService service(api, *settings.settings, engine);
  // Position 3 is secure. Selecting it first lets the rows tell a fallback to the selected server
  // from a fallback to auto.
  service.selectServer(vpnServerCatalogue()[3]);
  test::runTask(service.selectServerTag(chosen));
  // The namespace is required: inside the class, the test slot of the same name would hide the
  // free function.
  QCOMPARE(orvex::catalogueServerForTag(service).tag, expected);
}

void TestVpnCatalogue::displayLatency() {
  test::FakeVpnApi api;
  test::FakeVpnEngine engine;
  test::TestSettings settings;
  VpnService service(api, *settings.settings, engine);
  for (const VpnServer& server : vpnServerCatalogue()) {
    // Both start values lie outside the accepted range of 18 to 86, so the first sample replaces
    // each of them.
    int low = 1000;
    int high = -1;
    // Repeated sampling exposes the jitter. The check below needs at least two different values as
    // well as a small spread.
    for (int i = 0; i < 200; ++i) {
      const int value = service.pingFor(server);
      low = qMin(low, value);
      high = qMax(high, value);
    }
    QVERIFY(low >= 18 && high <= 86);
    // The jitter spans at most 8 ms around a figure that is stable for the group.
    QVERIFY2(high - low <= 8 && high > low, qPrintable(QStringLiteral("%1..%2").arg(low).arg(high)));
    // The screens ask by catalogue tag and get a figure from the same band.
    const int byTag = service.pingForTag(server.tag);
    // One more sample can fall outside the range seen so far, so the limits are widened by the
    // full jitter. If 40 to 48 was seen, 32 to 56 is accepted.
    QVERIFY2(byTag >= low - 8 && byTag <= high + 8, qPrintable(QString::number(byTag)));
  }
  // An unknown tag gives -1, which cannot be mistaken for a real figure of 18 or more.
  QCOMPARE(service.pingForTag(QStringLiteral("no-such-group")), -1);
}

// A missing key must return the caller's fallback text.
void TestVpnCatalogue::serverCopyFallsBack() {
  const VpnServer& maxStealth = vpnServerCatalogue()[5];
  QCOMPARE(serverCopy(AppLanguage::en, QStringLiteral("server.noSuchGroup"), QStringLiteral("Fallback")),
           QStringLiteral("Fallback"));
  // Whatever the table holds, a group always has a name and a description to show.
  QVERIFY(!serverName(AppLanguage::ru, maxStealth).isEmpty());
  // A result starting with "server." would mean that the lookup key itself was returned in place
  // of readable text.
  QVERIFY(!serverName(AppLanguage::ru, maxStealth).startsWith(QStringLiteral("server.")));
  QVERIFY(!serverDescription(AppLanguage::en, maxStealth).startsWith(QStringLiteral("server.")));
}

// No GUI application is created, so these tests can run without a display.
QTEST_GUILESS_MAIN(TestVpnCatalogue)
#include "tst_vpn_catalogue.moc"

/*
 * Checks the rules by which the server lists pick colours, bars, visible rows and the selected
 * row, and drives latency passes of ServersMeasurement against a fake source. The rule tests are
 * table driven: a _data slot fills the columns that its namesake fetches, and the visibility and
 * selection ones work on a catalogue where only Fast and Stealth carry selector tags. The
 * measurement tests hand a FakeLatencySource over as three callbacks and judge a pass by the
 * counters and event log it leaves. Those change inside coroutines that sleep, so the event loop
 * has to run, through runTask, QTRY or qWait, before final values are read.
 */
#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>
#include <numbers>

#include "screens/servers/server_logic.h"
#include "screens/servers/servers_measurement.h"
#include "support/await.h"

using namespace orvex;
using namespace orvex::servers;
using namespace std::chrono_literals;

// QTest keeps column values by metatype, and selectedRule has a column of this type. The macro has
// to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Leaving out selectorTag describes a group the backend does not offer. Only the tag "auto" sets
// isAuto, so the display name has no part in it.
ServerListEntry entry(const char* tag, const char* name, std::optional<QString> selectorTag = std::nullopt) {
  return {QString::fromUtf8(tag), QString::fromUtf8(name), QByteArray(tag) == "auto", std::move(selectorTag)};
}

// The catalogue with the selector tags a configuration offering Fast and Stealth gives.
QList<ServerListEntry> offeredFastAndStealth() {
  return {entry("auto", "Auto"),
          entry("fast", "Fast", QString::fromUtf8("Быстрый")),
          entry("mobile", "Mobile"),
          entry("secure", "Secure"),
          entry("stealth", "Stealth", QString::fromUtf8("Стелс § 2")),
          entry("maxStealth", "Max Stealth")};
}

// Keeps the order of the entries, so comparing the result with a literal list checks order as well
// as content.
QStringList tagsOf(const QList<ServerListEntry>& entries) {
  QStringList tags;
  for (const auto& e : entries) tags << e.tag;
  return tags;
}

// A stand-in for the VPN service's measurements: each ping takes the time its tag asks for and
// logs when it starts and ends.
struct FakeLatencySource {
  // Read afresh through sourceFor's first callback, so a change made by prefetch shows at the next
  // call.
  QStringList options;
  // Becomes options when prefetch ends; left empty, it plays a fetch that brought nothing.
  QStringList optionsAfterPrefetch;
  // A tag missing here pings as 10, while a tag stored with nullopt pings as a failure.
  QHash<QString, std::optional<int>> results;
  QHash<QString, int> delaysMs;
  QStringList events;
  int inFlight = 0;
  // The highest inFlight seen, which shows how many pings really overlapped.
  int maxInFlight = 0;
  int prefetches = 0;
  int pings = 0;

  // The coroutine frame owns its copies of self and tag, so a ping can finish after the
  // ServersMeasurement that started it has been deleted. With references, the lines after the
  // sleep could touch dead objects.
  static QCoro::Task<std::optional<int>> ping(std::shared_ptr<FakeLatencySource> self, QString tag) {
    ++self->pings;
    self->events << QStringLiteral("start ") + tag;
    // The ping counts itself before it suspends, so four overlapping pings leave maxInFlight at 4.
    self->maxInFlight = std::max(self->maxInFlight, ++self->inFlight);
    // Even a tag without a delay sleeps 1 ms, which lets the other pings of its batch start before
    // this one ends.
    co_await QCoro::sleepFor(std::chrono::milliseconds(self->delaysMs.value(tag, 1)));
    --self->inFlight;
    self->events << QStringLiteral("end ") + tag;
    // The default covers only a missing tag. A stored nullopt is returned as it is and reports the
    // failure.
    co_return self->results.value(tag, std::optional<int>(10));
  }

  // Options change only after the sleep, so a caller that does not await the fetch still reads the
  // old list.
  static QCoro::Task<> prefetch(std::shared_ptr<FakeLatencySource> self) {
    ++self->prefetches;
    co_await QCoro::sleepFor(1ms);
    self->options = self->optionsAfterPrefetch;
  }

  // Each callback holds its own shared_ptr, so the fake lives as long as the source does, and the
  // test can still read it after the measurement is gone.
  static LatencySource sourceFor(const std::shared_ptr<FakeLatencySource>& fake) {
    return {[fake] { return fake->options; }, [fake] { return prefetch(fake); },
            [fake](QString tag) { return ping(fake, std::move(tag)); }};
  }
};

}  // namespace

class ServerLogicTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The rows sit on both sides of each limit: the colour changes at 90 and 180, the bars drop at
  // 80, 140 and 220. So 89 has the first colour with 3 bars, and 90 keeps the 3 bars with the next
  // colour. Unknown (-1) has a colour of its own but all 4 bars.
  void latencyIndicators_data() {
    QTest::addColumn<int>("latency");
    QTest::addColumn<QRgb>("color");
    QTest::addColumn<int>("bars");
    QTest::newRow("unknown") << -1 << QRgb(0xFFAAA0A6) << 4;
    QTest::newRow("0") << 0 << QRgb(0xFF7BE0A3) << 4;
    QTest::newRow("79") << 79 << QRgb(0xFF7BE0A3) << 4;
    QTest::newRow("80") << 80 << QRgb(0xFF7BE0A3) << 3;
    QTest::newRow("89") << 89 << QRgb(0xFF7BE0A3) << 3;
    QTest::newRow("90") << 90 << QRgb(0xFFE8C468) << 3;
    QTest::newRow("139") << 139 << QRgb(0xFFE8C468) << 3;
    QTest::newRow("140") << 140 << QRgb(0xFFE8C468) << 2;
    QTest::newRow("179") << 179 << QRgb(0xFFE8C468) << 2;
    QTest::newRow("180") << 180 << QRgb(0xFFFF1A1A) << 2;
    QTest::newRow("219") << 219 << QRgb(0xFFFF1A1A) << 2;
    QTest::newRow("220") << 220 << QRgb(0xFFFF1A1A) << 1;
    QTest::newRow("very slow") << 4500 << QRgb(0xFFFF1A1A) << 1;
  }

  void latencyIndicators() {
    QFETCH(int, latency);
    QFETCH(QRgb, color);
    QFETCH(int, bars);
    QCOMPARE(latencyColor(latency).rgba(), color);
    QCOMPARE(litBars(latency), bars);
    QCOMPARE(ServerLogic().latencyColor(latency).rgba(), color);
    // The text has no special case for unknown: -1 reads "-1 ms".
    QCOMPARE(latencyText(latency), QString::number(latency) + QStringLiteral(" ms"));
  }

  // Opacity runs from 0.55 to 1.0, so halfway is 0.55 + 0.45 * 0.5 = 0.775. The expected values
  // fit a phase of t plus 0.12 for each bar after the first: bar 2 peaks at 0.38 + 0.12 = 0.5, and
  // bar 4 at 0.64 + 0.36 = 1.0 is back in the trough.
  void pulsingBars_data() {
    QTest::addColumn<double>("t");
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("latency");
    QTest::addColumn<double>("opacity");
    QTest::newRow("trough of the first bar") << 0.0 << 1 << 40 << 0.55;
    QTest::newRow("crest of the first bar") << 0.5 << 1 << 40 << 1.0;
    QTest::newRow("midway is half on the symmetric curve") << 0.25 << 1 << 40 << 0.775;
    QTest::newRow("second bar trails by 0.12") << 0.38 << 2 << 40 << 1.0;
    QTest::newRow("fourth bar wraps around") << 0.64 << 4 << 40 << 0.55;
    QTest::newRow("unknown latency is dimmer") << 0.5 << 1 << -1 << 0.55;
    QTest::newRow("end of the cycle equals its start") << 1.0 << 1 << 40 << 0.55;
  }

  void pulsingBars() {
    QFETCH(double, t);
    QFETCH(int, bar);
    QFETCH(int, latency);
    QFETCH(double, opacity);
    // Compared with a tolerance because the curve is computed in floating point.
    QVERIFY2(qAbs(pulsingBarOpacity(t, bar, latency) - opacity) < 1e-6,
             qPrintable(QString::number(pulsingBarOpacity(t, bar, latency))));
  }

  void pulsingBarsEaseInOut() {
    // At a quarter of the wave the standard ease-in-out curve is well below linear.
    const double quarterWaveT = std::acos(0.5) / (2 * std::numbers::pi);  // wave = 0.25
    // Undoes the 0.55 to 1.0 scaling to get the eased wave alone. For a wave of (1 - cos(2πt)) /
    // 2, acos(0.5) / 2π is t = 1/6 and gives 0.25. A linear curve would return that 0.25 and fail
    // the range below; the midway row of pulsingBars cannot tell the two apart, since both give
    // 0.5 there.
    const double eased = (pulsingBarOpacity(quarterWaveT, 1, 40) - 0.55) / 0.45;
    QVERIFY2(eased > 0.10 && eased < 0.15, qPrintable(QString::number(eased)));
  }

  void visibleEntries_data() {
    QTest::addColumn<bool>("optionsEmpty");
    QTest::addColumn<QStringList>("visible");
    QTest::newRow("no options known: all six")
        << true << QStringList{"auto", "fast", "mobile", "secure", "stealth", "maxStealth"};
    QTest::newRow("offered groups and Auto") << false << QStringList{"auto", "fast", "stealth"};
  }

  void visibleEntries() {
    QFETCH(bool, optionsEmpty);
    QFETCH(QStringList, visible);
    // Qualified because the slot of the same name hides the free function inside this class.
    QCOMPARE(tagsOf(servers::visibleEntries(offeredFastAndStealth(), optionsEmpty)), visible);

    // The same catalogue as maps, the form ServerLogic takes. A missing selector tag goes in as an
    // empty string here but as an invalid QVariant in selectionAction, and both have to count as
    // not offered.
    QVariantList maps;
    for (const auto& e : offeredFastAndStealth()) {
      maps << QVariantMap{
          {"tag", e.tag}, {"name", e.name}, {"isAuto", e.isAuto}, {"selectorTag", e.selectorTag.value_or(QString())}};
    }
    QStringList fromQml;
    for (const QVariant& item : ServerLogic().visibleEntries(maps, optionsEmpty)) {
      fromQml << item.toMap().value("tag").toString();
    }
    QCOMPARE(fromQml, visible);
  }

  // Marks and key are separate results. A chosen option marks only the entry with that selector
  // tag; with nothing chosen, Auto is marked together with the entry of the selected server. The
  // key is the last marked entry that is also visible: with Auto and Mobile marked it is "mobile"
  // while no options are known, but "auto" once Mobile is hidden, and empty when nothing is
  // marked.
  void selectedRule_data() {
    QTest::addColumn<bool>("optionsEmpty");
    QTest::addColumn<std::optional<QString>>("chosen");
    QTest::addColumn<QString>("selectedServer");
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("key");
    // A typed empty value, because a bare nullopt would not match the column's type.
    const std::optional<QString> none;
    QTest::newRow("nothing chosen: Auto") << false << none << "auto" << QStringList{"auto"} << "auto";
    QTest::newRow("chosen option marks its group only")
        << false << std::optional<QString>(QString::fromUtf8("Стелс § 2")) << "auto" << QStringList{"stealth"}
        << "stealth";
    QTest::newRow("an option of a group not in the catalogue")
        << false << std::optional<QString>(QStringLiteral("Germany § 3")) << "auto" << QStringList{} << "";
    QTest::newRow("unoffered group picked while nothing chosen: the last visible mark wins")
        << true << none << "mobile" << QStringList{"auto", "mobile"} << "mobile";
    QTest::newRow("unoffered group hidden once options are known")
        << false << none << "mobile" << QStringList{"auto", "mobile"} << "auto";
    QTest::newRow("Auto is not marked by the selected server alone")
        << false << std::optional<QString>(QString::fromUtf8("Быстрый")) << "auto" << QStringList{"fast"} << "fast";
  }

  void selectedRule() {
    QFETCH(bool, optionsEmpty);
    QFETCH(std::optional<QString>, chosen);
    QFETCH(QString, selectedServer);
    QFETCH(QStringList, marked);
    QFETCH(QString, key);
    const auto entries = offeredFastAndStealth();
    QStringList actual;
    // Runs over hidden entries too, since isSelected knows nothing of visibility; only selectedKey
    // is told whether options are known.
    for (const auto& e : entries) {
      if (isSelected(e, chosen, selectedServer)) actual << e.tag;
    }
    QCOMPARE(actual, marked);
    QCOMPARE(servers::selectedKey(entries, optionsEmpty, chosen, selectedServer), key);
  }

  void selectionAction_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("action");
    QTest::newRow("auto") << "auto"
                          << "changeServerToAuto";
    QTest::newRow("offered group") << "stealth"
                                   << "changeServerToTag";
    QTest::newRow("group the backend does not offer") << "mobile"
                                                      << "selectServer";
  }

  void selectionAction() {
    QFETCH(QString, tag);
    QFETCH(QString, action);
    for (const auto& e : offeredFastAndStealth()) {
      if (e.tag != tag) continue;
      const QVariantMap map{{"tag", e.tag},
                            {"name", e.name},
                            {"isAuto", e.isAuto},
                            {"selectorTag", e.selectorTag ? QVariant(*e.selectorTag) : QVariant()}};
      QCOMPARE(ServerLogic().selectionAction(map), action);
      // Leaves at the first match, so the QFAIL below is reached only when a row names a tag the
      // catalogue lacks.
      return;
    }
    QFAIL("no such entry");
  }

  void rowLatencies_data() {
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QVariant>("measured");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<int>("display");
    // The fallback figure is 44 in each row. A null QVariant stands for a failed measurement and
    // an invalid one for none at all, and both fall back. Visibility matters only to the sheet: a
    // hidden group measured at 120 gives 0 there and 120 from displayLatency.
    QTest::newRow("measured") << true << QVariant(120) << 120 << 120;
    QTest::newRow("failed measurement keeps the made-up figure") << true << QVariant::fromValue(nullptr) << 44 << 44;
    QTest::newRow("never measured") << true << QVariant() << 44 << 44;
    QTest::newRow("hidden group reads 0 in the sheet") << false << QVariant(120) << 0 << 120;
  }

  void rowLatencies() {
    QFETCH(bool, visible);
    QFETCH(QVariant, measured);
    QFETCH(int, sheet);
    QFETCH(int, display);
    QCOMPARE(ServerLogic().sheetRowLatency(visible, measured, 44), sheet);
    QCOMPARE(ServerLogic().displayLatency(measured, 44), display);
  }

  // Nine options make batches of 4, 4 and 1. A peak of exactly 4 shows both that the limit holds
  // and that pings within a batch overlap. The nine signals include the one for o2, which fails.
  void measurementRunsInBatchesOfFour() {
    auto fake = std::make_shared<FakeLatencySource>();
    for (int i = 1; i <= 9; ++i) fake->options << QStringLiteral("o%1").arg(i);
    // Out-of-order completion inside a batch; o3 is the slowest of the first.
    fake->delaysMs = {{"o1", 5}, {"o2", 1}, {"o3", 30}, {"o4", 2}, {"o5", 1}};
    fake->results.insert("o2", std::nullopt);
    fake->results.insert("o9", 77);
    ServersMeasurement measurement(FakeLatencySource::sourceFor(fake));
    QSignalSpy measured(&measurement, &ServersMeasurement::latencyMeasured);

    test::runTask(measurement.measureAll());
    QCOMPARE(fake->pings, 9);
    QCOMPARE(fake->maxInFlight, 4);
    QCOMPARE(measured.count(), 9);
    // No start of a batch before every end of the one before it.
    const auto lastEndOf = [&](int from, int to) {
      // indexOf gives -1 for a missing event, which max would pass over, so this relies on
      // measureAll having been awaited to its end.
      qsizetype last = -1;
      for (int i = from; i <= to; ++i) last = std::max(last, fake->events.indexOf(QStringLiteral("end o%1").arg(i)));
      return last;
    };
    const auto firstStartOf = [&](int from, int to) {
      qsizetype first = fake->events.size();
      for (int i = from; i <= to; ++i)
        first = std::min(first, fake->events.indexOf(QStringLiteral("start o%1").arg(i)));
      return first;
    };
    QVERIFY2(lastEndOf(1, 4) < firstStartOf(5, 8), qPrintable(fake->events.join(", ")));
    QVERIFY2(lastEndOf(5, 8) < firstStartOf(9, 9), qPrintable(fake->events.join(", ")));
    // Results are stored as each finishes, failures included.
    QVERIFY(measured.first().first().toString() != QStringLiteral("o3"));
    // The outer optional tells whether the tag was measured, the inner one whether that gave a
    // figure. o2 failed, so it has an entry without a figure; o10 was never pinged and has no
    // entry.
    QCOMPARE(measurement.latencyFor("o2"), std::optional<std::optional<int>>(std::optional<int>()));
    QCOMPARE(measurement.latencyFor("o9"), std::optional<std::optional<int>>(77));
    QVERIFY(!measurement.latencyFor("o10").has_value());
    // The second argument is what the row shows without a figure: o9 keeps its own 77, o2 falls
    // back to 30.
    QCOMPARE(measurement.rowLatency("o9", 30), 77);
    QCOMPARE(measurement.rowLatency("o2", 30), 30);
    QCOMPARE(measurement.rowLatency("", 30), 30);
    QVERIFY(measurement.latencies().value("o2").isNull());
    QVERIFY(!measurement.measuring());
  }

  void passStopsBetweenBatchesWhenTheScreenIsGone() {
    auto fake = std::make_shared<FakeLatencySource>();
    for (int i = 1; i <= 6; ++i) fake->options << QStringLiteral("o%1").arg(i);
    fake->delaysMs = {{"o1", 20}};
    auto* measurement = new ServersMeasurement(FakeLatencySource::sourceFor(fake));
    // Not awaited, so the pass is still open at the delete below. The first four pings have
    // started by the time the call returns, and o1 holds the batch for 20 ms.
    measurement->forceMeasure();
    QCOMPARE(fake->pings, 4);
    QVERIFY(measurement->measuring());
    delete measurement;
    QTRY_COMPARE(fake->inFlight, 0);
    // Time for a second batch to show itself: o5 and o6 would raise the count to 6.
    QTest::qWait(30);
    QCOMPARE(fake->pings, 4);
  }

  void passRule_data() {
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<int>("passes");
    QTest::newRow("again at once") << 0 << 1;
    QTest::newRow("299 s later") << 299 << 1;
    QTest::newRow("300 s later") << 300 << 2;
  }

  // One option means one ping per pass, so the ping count is the pass count. The limit is 300 s,
  // and a start exactly 300 s later measures again.
  void passRule() {
    QFETCH(int, secondsLater);
    QFETCH(int, passes);
    auto fake = std::make_shared<FakeLatencySource>();
    fake->options = {"only"};
    auto now = std::chrono::steady_clock::time_point(1000h);
    ServersMeasurement measurement(FakeLatencySource::sourceFor(fake));
    // The clock reads now by reference, so moving the variable moves the measurement's time. now
    // is declared first and therefore outlives the measurement.
    measurement.setClock([&now] { return now; });

    test::runTask(measurement.runStart());
    QTRY_COMPARE(fake->pings, 1);
    now += std::chrono::seconds(secondsLater);
    test::runTask(measurement.runStart());
    // An unwanted second ping would come late, so the test waits before it counts.
    QTest::qWait(20);
    QCOMPARE(fake->pings, passes);
    QCOMPARE(fake->prefetches, 0);
  }

  void refreshIgnoresThePassRule() {
    auto fake = std::make_shared<FakeLatencySource>();
    fake->options = {"only"};
    const auto now = std::chrono::steady_clock::time_point(1000h);
    ServersMeasurement measurement(FakeLatencySource::sourceFor(fake));
    measurement.setClock([now] { return now; });
    test::runTask(measurement.runStart());
    // Neither refresh is dropped, though the clock stands still and no time is given for a pass to
    // end: 1 start + 2 refreshes = 3 pings.
    measurement.forceMeasure();
    measurement.forceMeasure();
    QTRY_COMPARE(fake->pings, 3);
    // And a refresh counts as a pass for the rule.
    test::runTask(measurement.runStart());
    QTest::qWait(20);
    QCOMPARE(fake->pings, 3);
  }

  void startFetchesOptionsFirstWhenNoneAreKnown_data() {
    QTest::addColumn<QStringList>("afterPrefetch");
    QTest::addColumn<int>("pings");
    QTest::newRow("fetch brings options") << QStringList{"a", "b"} << 2;
    QTest::newRow("fetch fails: nothing measured") << QStringList{} << 0;
  }

  // With no options known, runStart has to await the fetch before it reads them, or the first row
  // would ping nothing. When the fetch brings none, the pass must still end with measuring back to
  // false.
  void startFetchesOptionsFirstWhenNoneAreKnown() {
    QFETCH(QStringList, afterPrefetch);
    QFETCH(int, pings);
    auto fake = std::make_shared<FakeLatencySource>();
    fake->optionsAfterPrefetch = afterPrefetch;
    ServersMeasurement measurement(FakeLatencySource::sourceFor(fake));
    test::runTask(measurement.runStart());
    QCOMPARE(fake->prefetches, 1);
    QTRY_COMPARE(fake->pings, pings);
    QTRY_VERIFY(!measurement.measuring());
  }
};

// The guiless main still provides the event loop that the sleeps and QTRY checks need.
QTEST_GUILESS_MAIN(ServerLogicTest)
#include "tst_server_logic.moc"

/*
 * Checks that a resume from sleep is recognised by comparing a clock that stops during sleep with
 * one that keeps counting. Each check() compares both with the readings of the previous call, so
 * the first one can report nothing. One test moves scripted clocks, the other uses the machine's
 * real ones.
 */
#include <QSignalSpy>
#include <QTest>

#include "platform/system_resume.h"

using namespace orvex;

class TstSystemResume : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void sleepIsTheGapBetweenTheClocks_data() {
    QTest::addColumn<qint64>("awakeMs");
    QTest::addColumn<qint64>("sinceBootMs");
    QTest::addColumn<bool>("resumed");
    QTest::newRow("both clocks ran alike") << qint64(10000) << qint64(10000) << false;
    QTest::newRow("a late timer on a busy machine") << qint64(14000) << qint64(14200) << false;
    // The gap is 4999 ms, just under the limit; the next row has 5000 ms and counts as sleep.
    QTest::newRow("a few seconds of drift") << qint64(10000) << qint64(14999) << false;
    QTest::newRow("five seconds asleep") << qint64(10000) << qint64(15000) << true;
    QTest::newRow("an hour asleep") << qint64(3000) << qint64(3603000) << true;
  }
  void sleepIsTheGapBetweenTheClocks() {
    QFETCH(qint64, awakeMs);
    QFETCH(qint64, sinceBootMs);
    QFETCH(bool, resumed);
    // The clocks start 4000 ms apart, an offset that must not count as sleep.
    SystemClocks clocks{1000, 5000};
    // Captured by reference, so the watch sees the later changes to clocks.
    SystemResumeWatch watch([&clocks] { return clocks; });
    QSignalSpy spy(&watch, &SystemResumeWatch::resumed);
    watch.check();  // the first check only takes the clocks' readings
    QCOMPARE(spy.count(), 0);
    clocks.awakeMs += awakeMs;
    clocks.sinceBootMs += sinceBootMs;
    watch.check();
    QCOMPARE(spy.count(), resumed ? 1 : 0);
    // Measured from the last check: the same sleep is not reported twice.
    clocks.awakeMs += 10000;
    clocks.sinceBootMs += 10000;
    watch.check();
    QCOMPARE(spy.count(), resumed ? 1 : 0);
  }

  void realClocksOfAnAwakeMachineReportNothing() {
    SystemResumeWatch watch;
    QSignalSpy spy(&watch, &SystemResumeWatch::resumed);
    const SystemClocks before = readSystemClocks();
    watch.check();
    QTest::qWait(300);
    watch.check();
    const SystemClocks after = readSystemClocks();
    // Leaves 50 ms of slack below the 300 ms wait.
    QVERIFY(after.awakeMs - before.awakeMs >= 250);
    // Time since boot includes any sleep, so it cannot be behind the time awake.
    QVERIFY(after.sinceBootMs >= after.awakeMs);
    QCOMPARE(spy.count(), 0);
  }
};

QTEST_GUILESS_MAIN(TstSystemResume)
#include "tst_system_resume.moc"

/*
 * Checks the numbers behind a drawn sky of stars and meteors, without drawing anything. Star
 * figures depend on the area, the seed or a phase; meteor figures depend on a birth time, the
 * current time and random draws. Those draws come from a scripted source, so each birth, delay and
 * length can be worked out by hand. Sky is driven by calling tick with rising times, and meteorAt
 * then turns one of its meteors into a shape for a given time and size, or into nothing outside
 * its life.
 */
#include <QTest>

#include <cmath>
#include <deque>

#include "ui/cosmos_model.h"

using namespace orvex::cosmos;

namespace {

// Hands out the given draws in order, then 0.5 for ever.
Uniform scripted(std::deque<double> draws) {
  // The queue sits behind a shared pointer so that copies of the returned lambda go on from one
  // common position. Held by value, each copy would replay the draws from the start.
  auto queue = std::make_shared<std::deque<double>>(std::move(draws));
  return [queue] {
    if (queue->empty()) return 0.5;
    const double v = queue->front();
    queue->pop_front();
    return v;
  };
}

// Only opacity and phase vary, since starOpacityIsClamped tests nothing else. The braces fill
// Star's members in declaration order, so reordering them there changes what these values mean.
Star starWith(double opacity, double phase) {
  return Star{0.5, 0.5, 1, 1, opacity, phase};
}

}  // namespace

class TestCosmosModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test runs the slot of the same name once for each row here. Column names and types must
  // match its QFETCH lines.
  void starCountFollowsTheArea_data() {
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<int>("expected");
    // The middle rows fit area / 3291.6, rounded and kept within 60 to 240: 640 x 480 = 307200
    // gives 93.3, so 93, while 100 x 80 gives 2.4 and is raised to 60.
    QTest::newRow("640x480") << 640.0 << 480.0 << 93;
    QTest::newRow("tiny") << 100.0 << 80.0 << 60;
    QTest::newRow("empty") << 0.0 << 0.0 << 60;
    QTest::newRow("1000x800") << 1000.0 << 800.0 << 240;
    QTest::newRow("huge") << 3840.0 << 2160.0 << 240;
    QTest::newRow("half rounds up") << 1899.0 << 403.0 << 233;  // exactly 232.5
    QTest::newRow("just under 240") << 430.0 << 1836.0 << 240;  // 239.8
    QTest::newRow("window default") << 430.0 << 880.0 << 115;   // 114.96
  }
  void starCountFollowsTheArea() {
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(int, expected);
    QCOMPARE(starCount(w, h), expected);
  }

  void trailLength_data() {
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("expected");
    // 300 x 0.24 = 72, and 500 x 0.24 reaches the cap of 120, which wider windows keep.
    QTest::newRow("300 wide") << 300.0 << 72.0;
    QTest::newRow("500 wide") << 500.0 << 120.0;
    QTest::newRow("1920 wide") << 1920.0 << 120.0;
  }
  void trailLength() {
    QFETCH(double, w);
    QFETCH(double, expected);
    QCOMPARE(baseTrailLength(w), expected);
    Meteor m = randomMeteor(0, scripted({0.5, 0.5, 0.5, 1.0}));  // length factor 1.3
    const auto shape = meteorAt(m, 0.5, w, 600);
    QVERIFY(shape);
    QVERIFY(qFuzzyCompare(shape->length, expected * 1.3));
    // Head and tail must lie exactly one length apart in pixels, whatever the angle.
    QVERIFY(qFuzzyCompare(std::hypot(shape->headX - shape->tailX, shape->headY - shape->tailY), expected * 1.3));
  }

  void starOpacityIsClamped_data() {
    QTest::addColumn<double>("opacity");
    QTest::addColumn<double>("phase");
    QTest::addColumn<double>("expected");
    // The rows fit a factor of 0.62 + 0.38 x sin(phase), giving 0.24, 1.0 and 0.62, with the
    // product then held within 0.08 to 0.74.
    QTest::newRow("below floor") << 0.18 << -M_PI / 2 << 0.08;  // 0.18 x 0.24 = 0.043
    QTest::newRow("above ceiling") << 1.0 << M_PI / 2 << 0.74;  // 1.0 x 1.0
    QTest::newRow("inside") << 0.5 << 0.0 << 0.31;              // 0.5 x 0.62
  }
  void starOpacityIsClamped() {
    QFETCH(double, opacity);
    QFETCH(double, phase);
    QFETCH(double, expected);
    QVERIFY(qFuzzyCompare(starOpacity(starWith(opacity, phase)), expected));
  }

  void starFieldIsFixedAndInRange() {
    const auto& field = stars();
    // 240 is also the largest count starCount gives above, so no window asks for more stars than
    // the field has.
    QCOMPARE(field.size(), size_t(240));
    const auto again = buildStars(7);
    const auto other = buildStars(8);
    bool differs = false;
    for (size_t i = 0; i < field.size(); ++i) {
      QCOMPARE(field[i].x, again[i].x);
      QCOMPARE(field[i].phase, again[i].phase);
      differs |= field[i].x != other[i].x;
      const Star& s = field[i];
      // Indexes 12, 25, 38 and so on, 18 of the 240, must keep to the brighter ranges.
      const bool bright = i % 13 == 12;
      QVERIFY(s.x >= 0 && s.x < 1 && s.y >= 0 && s.y < 1);
      QVERIFY(s.phase >= 0 && s.phase < 2 * M_PI);
      if (bright) {
        QVERIFY(s.baseRadius >= 0.85 && s.baseRadius <= 1.2);
        QVERIFY(s.radiusFactor >= 1.3 && s.radiusFactor <= 2.2);
        QVERIFY(s.opacity >= 0.72 && s.opacity <= 1.0);
      } else {
        QVERIFY(s.baseRadius >= 0.25 && s.baseRadius <= 1.2);
        QVERIFY(s.radiusFactor >= 0.45 && s.radiusFactor <= 1.9);
        QVERIFY(s.opacity >= 0.18 && s.opacity <= 0.9);
      }
    }
    QVERIFY(differs);
  }

  void firstBurstAfterOnePointTwoSeconds() {
    Sky sky(scripted({}));
    for (double t = 0; t < 1.2; t += 1.0 / 60) {
      sky.tick(t);
      QVERIFY2(sky.meteors().empty(), qPrintable(QString::number(t)));
    }
    // The burst is born at the time of the tick that starts it. With 0.5 as its draw, the next one
    // is due at 7.2.
    sky.tick(1.2);
    QCOMPARE(sky.meteors().size(), size_t(1));
    QCOMPARE(sky.meteors()[0].born, 1.2);
    // The next burst 3 to 9 s later (0.5 -> 6 s).
    QVERIFY(qFuzzyCompare(sky.nextBurst(), 1.2 + 3 + 0.5 * 6));
  }

  void secondMeteorWaitsForItsBirth() {
    // Eight draws for the first meteor, then 0.2 (< 0.3: a second one), 0.5 for its delay
    // (0.1 + 0.09), eight draws for it, and the next burst.
    std::deque<double> draws(8, 0.5);
    draws.push_back(0.2);
    draws.push_back(0.5);
    Sky sky(scripted(draws));
    // This first tick comes late, so the births count from 1.25 and not from 1.2: the second
    // meteor is due at 1.44, after the look at 1.3 and before the one at 1.45.
    sky.tick(1.25);
    QCOMPARE(sky.meteors().size(), size_t(2));
    const Meteor& second = sky.meteors()[1];
    QVERIFY(qFuzzyCompare(second.born, 1.25 + 0.19));
    QVERIFY(meteorAt(sky.meteors()[0], 1.3, 640, 480));
    QVERIFY(!meteorAt(second, 1.3, 640, 480));
    sky.tick(1.3);
    QCOMPARE(sky.meteors().size(), size_t(2));  // kept, though not yet drawn
    QVERIFY(meteorAt(second, 1.45, 640, 480));
  }

  void noSecondMeteorAboveTheChance() {
    std::deque<double> draws(8, 0.5);
    // The chance is a strict comparison: a draw of exactly 0.3 gives no second meteor.
    draws.push_back(0.3);
    Sky sky(scripted(draws));
    sky.tick(2);
    QCOMPARE(sky.meteors().size(), size_t(1));
  }

  void meteorsLeaveAfterTheirLife() {
    Sky sky(scripted({}));  // life 1.0 s with every draw 0.5
    sky.tick(1.2);
    // Born at 1.2, the meteor ends at 2.2. The ticks fall just either side, clear of rounding, and
    // long before the next burst at 7.2 could refill the sky.
    sky.tick(2.19);
    QCOMPARE(sky.meteors().size(), size_t(1));
    sky.tick(2.21);
    QVERIFY(sky.meteors().empty());
  }

  void meteorBrightness_data() {
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("brightness");
    QTest::newRow("birth") << 0.0 << 0.0;
    QTest::newRow("fading in") << 0.05 << 0.5;
    QTest::newRow("full") << 0.3 << 1.0;
    QTest::newRow("fading out") << 0.725 << 0.5;
    QTest::newRow("end") << 1.0 << 0.0;
  }
  void meteorBrightness() {
    QFETCH(double, p);
    QFETCH(double, brightness);
    // life 1 s, peak opacity 0.45, start (0.475, 0.345), travel (0.185, 0.12), angle 18.5 degrees.
    const Meteor m = randomMeteor(10, scripted({}));
    // With birth at 10 and a life of 1 s, p is the share of life gone. For p = 0.05 the alpha is
    // 0.225 and the head is at (484.25, 175.5). Both ends of the life still give a shape, with
    // alpha 0, which is why the checks use an absolute tolerance: qFuzzyCompare does not work
    // against zero.
    const auto s = meteorAt(m, 10 + p, 1000, 500);
    QVERIFY(s);
    QVERIFY(qAbs(s->alpha - 0.45 * brightness) < 1e-9);
    QVERIFY(qAbs(s->headX - (0.475 + 0.185 * p) * 1000) < 1e-9);
    QVERIFY(qAbs(s->headY - (0.345 + 0.12 * p) * 500) < 1e-9);
    // The tail trails up and to the left of the head.
    QVERIFY(s->tailX < s->headX && s->tailY < s->headY);
    QVERIFY(!meteorAt(m, 10 + 1.01, 1000, 500));
    QVERIFY(!meteorAt(m, 9.99, 1000, 500));
  }
};

QTEST_APPLESS_MAIN(TestCosmosModel)
#include "test_cosmos_model.moc"

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orvex::cosmos {

struct Star {
  double x, y;  // fractions of the width and height
  double baseRadius;
  double radiusFactor;
  double opacity;
  double phase;  // radians
};

struct Meteor {
  double x0, y0;
  double angle;  // degrees, clockwise from +x
  double lengthFactor;
  double life;  // seconds
  double peakOpacity;
  double travelX, travelY;
  double born;  // seconds on the sky's clock
};

// The fixed star field: 240 stars from a generator seeded with 7, built once per process.
const std::vector<Star>& stars();
// The same field from any seed, so a test can tell the fixed seed is really used.
std::vector<Star> buildStars(std::uint64_t seed);

// How many of the stars a canvas of w x h shows: proportional to the area, 60 to 240.
int starCount(double w, double h);
// The star's drawn opacity, 0.08 to 0.74.
double starOpacity(const Star& star);
double starRadius(const Star& star);

// The trail length before the meteor's own factor: 0.24 of the width, at most 120.
double baseTrailLength(double width);

// A uniform draw in [0, 1).
using Uniform = std::function<double()>;
Uniform unseededUniform();

Meteor randomMeteor(double born, const Uniform& uniform);

// What a meteor looks like at clock t on a w x h canvas; none when it is not yet born or is over.
struct MeteorShape {
  double headX, headY;
  double tailX, tailY;
  double length;
  double alpha;  // peak opacity x brightness, 0 to 1
  double angleRadians;
};
std::optional<MeteorShape> meteorAt(const Meteor& meteor, double t, double w, double h);

// The sky's clock: meteors are born in bursts and dropped after their life.
class Sky {
 public:
  static constexpr double kFirstBurst = 1.2;
  static constexpr double kSecondChance = 0.3;

  explicit Sky(Uniform uniform = unseededUniform());

  // Advances to clock t (seconds since the sky started).
  void tick(double t);

  double clock() const { return _t; }
  double nextBurst() const { return _nextBurst; }
  const std::vector<Meteor>& meteors() const { return _meteors; }

 private:
  Uniform _uniform;
  std::vector<Meteor> _meteors;
  double _t = 0;
  double _nextBurst = kFirstBurst;
};

}  // namespace orvex::cosmos

/*
 * Works out the sky as plain numbers and draws nothing. The star field follows entirely from its
 * seed, while meteors come from whatever Uniform the Sky was given. Positions and travel are
 * fractions of the canvas, so they are scaled only when asked for at a given size. Sky::tick must
 * be called as the clock advances: it drops finished meteors and adds new ones, and meteorAt then
 * turns each into a head, tail and alpha for the same clock.
 */
#include "ui/cosmos_model.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>

namespace orvex::cosmos {

namespace {

// mt19937_64's output is fixed by the standard; the mapping to [0, 1) is ours, so the field is
// the same with every compiler and standard library.
double toUnit(std::uint64_t bits) {
  // Keeps the top 53 bits, which a double holds exactly, so the largest result is 1 - 2^-53 and
  // never rounds up to 1.
  return double(bits >> 11) * 0x1.0p-53;
}

double lerp(double low, double high, double u) {
  return low + u * (high - low);
}

}  // namespace

std::vector<Star> buildStars(std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::vector<Star> result;
  result.reserve(240);
  for (int i = 0; i < 240; ++i) {
    double u[6];
    // Six draws per star in a fixed order; adding or dropping one would shift every star after it.
    for (double& value : u) value = toUnit(engine());
    const bool bright = i % 13 == 12;
    Star star;
    star.x = u[0];
    star.y = u[1];
    star.baseRadius = bright ? lerp(0.85, 1.2, u[2]) : lerp(0.25, 1.2, u[2]);
    star.radiusFactor = bright ? lerp(1.3, 2.2, u[3]) : lerp(0.45, 1.9, u[3]);
    star.opacity = bright ? lerp(0.72, 1.0, u[4]) : lerp(0.18, 0.9, u[4]);
    star.phase = u[5] * 2 * std::numbers::pi;
    result.push_back(star);
  }
  return result;
}

const std::vector<Star>& stars() {
  static const std::vector<Star> field = buildStars(7);
  return field;
}

int starCount(double w, double h) {
  // Written as negated comparisons so that NaN also lands here.
  if (!(w > 0) || !(h > 0)) return 60;
  // An 800 x 600 canvas gives 145.8, so 146 stars; 1280 x 720 gives 280, clamped to 240.
  const double n = std::round(w * h * 100.0 / 329160.0);  // std::round rounds halves away from zero
  return int(std::clamp(n, 60.0, 240.0));
}

double starOpacity(const Star& star) {
  return std::clamp(star.opacity * (std::sin(star.phase) * 0.38 + 0.62), 0.08, 0.74);
}

double starRadius(const Star& star) {
  return star.baseRadius * star.radiusFactor;
}

double baseTrailLength(double width) {
  return std::min(0.24 * width, 120.0);
}

Uniform unseededUniform() {
  // Copies of the returned function share this engine and continue one sequence.
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  return [engine] { return toUnit((*engine)()); };
}

Meteor randomMeteor(double born, const Uniform& uniform) {
  Meteor m;
  m.x0 = lerp(0.05, 0.90, uniform());
  m.y0 = lerp(0.03, 0.66, uniform());
  m.angle = lerp(15, 22, uniform());
  m.lengthFactor = lerp(0.7, 1.3, uniform());
  m.life = lerp(0.8, 1.2, uniform());
  m.peakOpacity = lerp(0.35, 0.55, uniform());
  m.travelX = lerp(0.14, 0.23, uniform());
  m.travelY = lerp(0.10, 0.14, uniform());
  m.born = born;
  return m;
}

std::optional<MeteorShape> meteorAt(const Meteor& m, double t, double w, double h) {
  const double p = (t - m.born) / m.life;
  if (p < 0 || p > 1) return std::nullopt;
  // Brightness rises over the first tenth of the life, holds until 0.45, then fades: at p = 0.725
  // it is 0.5.
  double brightness = 1;
  if (p < 0.1)
    brightness = p / 0.1;
  else if (p >= 0.45)
    brightness = 1 - (p - 0.45) / 0.55;
  MeteorShape s;
  s.alpha = std::clamp(m.peakOpacity * brightness, 0.0, 1.0);
  s.headX = (m.x0 + m.travelX * p) * w;
  s.headY = (m.y0 + m.travelY * p) * h;
  s.length = baseTrailLength(w) * m.lengthFactor;
  s.angleRadians = m.angle * std::numbers::pi / 180;
  s.tailX = s.headX - std::cos(s.angleRadians) * s.length;
  s.tailY = s.headY - std::sin(s.angleRadians) * s.length;
  return s;
}

Sky::Sky(Uniform uniform) : _uniform(std::move(uniform)) {}

void Sky::tick(double t) {
  _t = t;
  // A meteor born later than t has a negative age and stays.
  std::erase_if(_meteors, [t](const Meteor& m) { return t - m.born > m.life; });
  if (t >= _nextBurst) {
    _meteors.push_back(randomMeteor(t, _uniform));
    // The second meteor is born 0.1 to 0.28 s ahead of the clock, and meteorAt returns nothing for
    // it until then.
    if (_uniform() < kSecondChance) _meteors.push_back(randomMeteor(t + 0.1 + _uniform() * 0.18, _uniform));
    // Counted from t, so a late tick starts one burst and no backlog.
    _nextBurst = t + 3 + _uniform() * 6;
  }
}

}  // namespace orvex::cosmos

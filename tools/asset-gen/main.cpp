// Renders the client's images: the planet poster, its aura and the crystal logo at two sizes.
// Everything is procedural and seeded, so a run reproduces the committed files.
//   orvex_asset_gen <assets-dir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

double clamp01(double v) {
  return std::clamp(v, 0.0, 1.0);
}
double smoothstep(double a, double b, double x) {
  const double t = clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
}
double mix(double a, double b, double t) {
  return a + (b - a) * t;
}

// 3-D value noise on a hashed lattice, smooth-interpolated.
double hash(int x, int y, int z) {
  unsigned h = unsigned(x) * 374761393u + unsigned(y) * 668265263u + unsigned(z) * 2147483647u + 7u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / double(0xFFFFFF);
}
double valueNoise(double x, double y, double z) {
  const int xi = int(std::floor(x)), yi = int(std::floor(y)), zi = int(std::floor(z));
  const double xf = x - xi, yf = y - yi, zf = z - zi;
  const double u = xf * xf * (3 - 2 * xf), v = yf * yf * (3 - 2 * yf), w = zf * zf * (3 - 2 * zf);
  double c[2][2][2];
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k) c[i][j][k] = hash(xi + i, yi + j, zi + k);
  const double x00 = mix(c[0][0][0], c[1][0][0], u), x10 = mix(c[0][1][0], c[1][1][0], u);
  const double x01 = mix(c[0][0][1], c[1][0][1], u), x11 = mix(c[0][1][1], c[1][1][1], u);
  return mix(mix(x00, x10, v), mix(x01, x11, v), w);
}
double fbm(double x, double y, double z, int octaves) {
  double sum = 0, amp = 0.5, freq = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amp * valueNoise(x * freq, y * freq, z * freq);
    norm += amp;
    amp *= 0.5;
    freq *= 2.03;
  }
  return sum / norm;
}

struct Rgb {
  double r, g, b;
};
Rgb operator*(Rgb a, double s) {
  return {a.r * s, a.g * s, a.b * s};
}
Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb lerp(Rgb a, Rgb b, double t) {
  return a * (1 - t) + b * t;
}

// The planet: a sphere lit from the upper left with banded, cratered terrain in reds and umbers,
// a night side with faint embers, and a crimson atmosphere that glows at the limb and beyond.
QImage renderPlanet(int size) {
  QImage img(size, size, QImage::Format_RGB32);
  const double cx = size / 2.0, cy = size / 2.0, radius = size * 0.40;
  const QVector3D light = QVector3D(-0.74f, -0.50f, 0.45f).normalized();
  for (int py = 0; py < size; ++py) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(py));
    for (int px = 0; px < size; ++px) {
      Rgb colour{0, 0, 0};
      // 2x2 supersampling at the limb keeps the edge clean.
      for (int s = 0; s < 4; ++s) {
        const double x = (px + 0.25 + 0.5 * (s % 2) - cx) / radius;
        const double y = (py + 0.25 + 0.5 * (s / 2) - cy) / radius;
        const double r2 = x * x + y * y;
        Rgb c{0.0, 0.0, 0.0};
        if (r2 <= 1.0) {
          const double z = std::sqrt(1 - r2);
          const QVector3D n{float(x), float(y), float(z)};
          // Rotate the texture a little so the bands tilt.
          const double tx = x * 0.94 + y * 0.34, ty = -x * 0.34 + y * 0.94, tz = z;
          const double warp = fbm(tx * 2.1 + 11, ty * 2.1 + 3, tz * 2.1, 4);
          const double bands = 0.5 + 0.5 * std::sin(ty * 9.0 + warp * 5.5);
          const double terrain = fbm(tx * 3.4 + warp * 1.6, ty * 3.4, tz * 3.4 + 5, 6);
          const double craters = smoothstep(0.62, 0.78, fbm(tx * 8 + 40, ty * 8, tz * 8, 3));
          const Rgb deep{0.20, 0.025, 0.035}, rust{0.62, 0.12, 0.08}, ochre{0.80, 0.38, 0.26}, ash{0.42, 0.30, 0.30};
          Rgb albedo = lerp(deep, rust, smoothstep(0.30, 0.62, terrain));
          albedo = lerp(albedo, ochre, 0.45 * smoothstep(0.55, 0.95, bands) * smoothstep(0.45, 0.7, terrain));
          albedo = lerp(albedo, ash, 0.35 * craters);
          albedo = albedo * (0.82 + 0.3 * (terrain - 0.5));
          const double ndl = QVector3D::dotProduct(n, light);
          const double day = smoothstep(-0.08, 0.30, ndl);
          const double diffuse = std::pow(std::max(0.0, ndl), 0.85) * 1.05 + 0.03;
          const QVector3D half = (light + QVector3D(0, 0, 1)).normalized();
          const double specular = std::pow(std::max(0.0f, QVector3D::dotProduct(n, half)), 28.0) * 0.22 * day;
          c = albedo * diffuse * day + Rgb{1.0, 0.85, 0.8} * specular;
          // Night side: faint embers along the fissures and a dim red base.
          const double embers =
              smoothstep(0.70, 0.72, fbm(tx * 14 + 7, ty * 14, tz * 14, 4)) * (1 - smoothstep(-0.3, 0.0, ndl));
          c = c + Rgb{0.035, 0.003, 0.006} * (1 - day) + Rgb{0.9, 0.2, 0.1} * (0.16 * embers);
          // Crimson atmosphere thickening toward the limb, brighter on the lit side.
          const double fresnel = std::pow(1 - z, 3.6);
          const double litRim = 0.18 + 0.82 * smoothstep(-0.5, 0.5, ndl);
          c = c + Rgb{1.0, 0.10, 0.14} * (fresnel * 0.95 * litRim);
        } else {
          // Glow beyond the limb.
          const double d = std::sqrt(r2) - 1;
          const double ndl = (-x * light.x() - y * light.y()) / std::sqrt(r2);
          const double glow = std::exp(-d * 11.0) * (0.35 + 0.45 * smoothstep(-0.6, 0.8, ndl));
          c = Rgb{0.95, 0.07, 0.12} * glow;
        }
        colour = colour + c * 0.25;
      }
      auto to8 = [](double v) { return int(std::lround(std::pow(clamp01(v), 1 / 1.08) * 255)); };
      line[px] = qRgb(to8(colour.r), to8(colour.g), to8(colour.b));
    }
  }
  return img;
}

// The aura: a soft red ring of light around the planet, transparent in the middle. Drawn at
// 1.3 x the planet's square, so the planet's limb sits at 0.40 / 1.3 of the side from the centre.
QImage renderAura(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  const double c = size / 2.0;
  const double limb = 0.40 / 1.3;
  for (int py = 0; py < size; ++py) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(py));
    for (int px = 0; px < size; ++px) {
      const double r = std::hypot(px + 0.5 - c, py + 0.5 - c) / size;
      const double inner = smoothstep(limb - 0.10, limb + 0.005, r);
      const double outer = std::exp(-std::max(0.0, r - limb) * 15.0) * (1 - smoothstep(0.44, 0.5, r));
      const double a = clamp01(inner * outer * 0.85);
      const double hot = std::exp(-std::abs(r - limb) * 60.0);
      const int red = 255, green = int(26 + 60 * hot), blue = int(40 + 40 * hot);
      line[px] = qRgba(int(red * a), int(green * a), int(blue * a), int(a * 255));
    }
  }
  return img.convertToFormat(QImage::Format_ARGB32);
}

// The logo: a faceted red crystal (a cut gem standing on its point) with a red glow behind it.
QImage renderLogo(int size) {
  QImage crystal(size, size, QImage::Format_ARGB32_Premultiplied);
  crystal.fill(Qt::transparent);
  auto P = [size](double x, double y) { return QPointF(size * (0.5 + x), size * (0.5 + y)); };
  const QPointF top = P(0.0, -0.36), ul = P(-0.20, -0.13), ur = P(0.20, -0.13), ml = P(-0.155, 0.08),
                mr = P(0.155, 0.08), bottom = P(0.0, 0.37), crown = P(0.0, -0.09), c1 = P(-0.07, -0.17),
                c2 = P(0.07, -0.17), core = P(0.0, 0.06);
  struct Facet {
    QList<QPointF> pts;
    double light;
  };
  const std::vector<Facet> facets = {
      {{top, ul, c1}, 0.95},      {{top, c1, crown, c2}, 1.0}, {{top, c2, ur}, 0.7},
      {{ul, c1, crown, ml}, 0.8}, {{ur, c2, crown, mr}, 0.5},  {{ml, crown, core}, 0.65},
      {{mr, core, crown}, 0.42},  {{ml, core, bottom}, 0.55},  {{mr, bottom, core}, 0.3},
  };
  QPainter p(&crystal);
  p.setRenderHint(QPainter::Antialiasing);
  for (const Facet& f : facets) {
    QPolygonF poly(f.pts);
    const QRectF box = poly.boundingRect();
    QLinearGradient g(box.topLeft(), box.bottomRight());
    const double l = f.light;
    g.setColorAt(
        0, QColor::fromRgbF(float(clamp01(0.55 + 0.45 * l)), float(0.05 + 0.25 * l * l), float(0.08 + 0.2 * l * l)));
    g.setColorAt(1, QColor::fromRgbF(float(clamp01(0.25 + 0.6 * l)), float(0.0 + 0.06 * l), float(0.04 + 0.06 * l)));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPolygon(poly);
  }
  // Facet edges catch the light.
  QPen edge(QColor(255, 210, 215, 120), size * 0.0035);
  edge.setJoinStyle(Qt::RoundJoin);
  p.setPen(edge);
  p.setBrush(Qt::NoBrush);
  for (const Facet& f : facets) p.drawPolygon(QPolygonF(f.pts));
  QPen rim(QColor(255, 120, 130, 200), size * 0.006);
  rim.setJoinStyle(Qt::RoundJoin);
  p.setPen(rim);
  p.drawPolygon(QPolygonF({top, ur, mr, bottom, ml, ul}));
  // A glint on the upper left facet.
  QRadialGradient glint(P(-0.085, -0.21), size * 0.05);
  glint.setColorAt(0, QColor(255, 255, 255, 235));
  glint.setColorAt(0.25, QColor(255, 225, 230, 120));
  glint.setColorAt(1, QColor(255, 200, 210, 0));
  p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
  p.setPen(Qt::NoPen);
  p.setBrush(glint);
  p.drawEllipse(P(-0.085, -0.21), size * 0.05, size * 0.05);
  p.end();

  // Glow: the crystal's shape, blurred by scaling down and back up, tinted brand red.
  QImage glow = crystal.scaled(size / 16, size / 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(size / 4, size / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  {
    QPainter tint(&glow);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(glow.rect(), QColor(255, 26, 26));
  }
  QImage out(size, size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter o(&out);
  o.setRenderHint(QPainter::Antialiasing);
  QRadialGradient halo(P(0, 0), size * 0.46);
  halo.setColorAt(0, QColor(255, 26, 26, 120));
  halo.setColorAt(0.45, QColor(210, 10, 30, 55));
  halo.setColorAt(1, QColor(138, 0, 26, 0));
  o.setPen(Qt::NoPen);
  o.setBrush(halo);
  o.drawEllipse(P(0, 0), size * 0.46, size * 0.46);
  o.drawImage(0, 0, glow);
  o.drawImage(0, 0, glow);
  o.setOpacity(1);
  o.drawImage(0, 0, crystal);
  o.end();
  return out.convertToFormat(QImage::Format_ARGB32);
}

bool save(const QImage& image, const QString& path, int quality = -1) {
  const bool ok = image.save(path, nullptr, quality);
  std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets");
  bool ok = save(renderPlanet(1024), dir + "/planet-loop-poster.jpg", 92);
  ok &= save(renderAura(768), dir + "/planet-aura.png");
  const QImage logo = renderLogo(2048);
  ok &= save(logo, dir + "/logo-crystal-glow-2k.png");
  ok &=
      save(logo.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), dir + "/logo-crystal-glow-512.png");
  return ok ? 0 : 1;
}

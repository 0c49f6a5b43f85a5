/*
 * Decides which server groups are shown, which one counts as selected, what choosing one leads to
 * and how a latency is drawn. The rules are free functions over plain values and keep no state of
 * their own. The ServerLogic methods at the end adapt them for QML: a map becomes an entry, a flag
 * with a string becomes an optional tag, and a negative measurement becomes none before the rule
 * is applied. Selection builds on visibility, as the selected key is sought among the visible
 * entries.
 */
#include "screens/servers/server_logic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "screens/home/home_logic.h"
#include "vpn/vpn_server.h"

namespace orvex::servers {

namespace {

// The standard ease-in-out curve, cubic Bézier (0.42, 0) (0.58, 1): solve x(s) = x for the
// curve parameter by bisection (x is monotonic), then read y(s).
double easeInOut(double x) {
  // The search below covers curve parameters from 0 to 1, so input at or beyond either end is
  // answered here.
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  constexpr double x1 = 0.42, y1 = 0.0, x2 = 0.58, y2 = 1.0;
  // One coordinate of a cubic Bézier that starts at 0 and ends at 1. The arguments a and b are the
  // control points' values on that axis, so the same lambda serves both x and y.
  const auto bezier = [](double a, double b, double s) {
    const double r = 1 - s;
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
  };
  double lo = 0, hi = 1, s = x;
  // Sixty halvings narrow the interval to 2^-60, finer than a double resolves near 1, so a fixed
  // count does without a tolerance test. For x = 0.5 the search settles at s = 0.5, where y is 0.5
  // too.
  for (int i = 0; i < 60; ++i) {
    s = (lo + hi) / 2;
    if (bezier(x1, x2, s) < x)
      lo = s;
    else
      hi = s;
  }
  return bezier(y1, y2, s);
}

}  // namespace

QColor latencyColor(int latencyMs) {
  // The negative test has to come first: -1 would also pass the test for green. Each limit belongs
  // to the slower colour, so 89 is green, 90 amber and 180 red.
  if (latencyMs < 0) return QColor::fromRgba(kMutedGrey);
  if (latencyMs < 90) return QColor::fromRgba(kLatencyGreen);
  if (latencyMs < 180) return QColor::fromRgba(kLatencyAmber);
  return QColor::fromRgba(kLatencyRed);
}

int litBars(int latencyMs) {
  // These limits are not those of latencyColor: 85 ms is green with three bars, and 200 ms is red
  // with two.
  if (latencyMs < 80) return 4;
  if (latencyMs < 140) return 3;
  if (latencyMs < 220) return 2;
  return 1;
}

QString latencyText(int latencyMs) {
  return QString::number(latencyMs) + QStringLiteral(" ms");
}

double pulsingBarOpacity(double t, int bar, int latencyMs) {
  // A NaN or infinite phase would otherwise run through the cosine and come out as an invalid
  // opacity.
  if (!std::isfinite(t)) t = 0;
  double phase = t + 0.12 * (bar - 1);
  // Dropping the whole part wraps the phase into one cycle, also for a negative t. With t = 0.9
  // and bar 3, 0.9 + 0.24 = 1.14 becomes 0.14.
  phase -= std::floor(phase);
  const double wave = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * phase);
  // The cosine gives a wave of 0 at phase 0 and 1 at phase 0.5, so the opacity swings between 0.55
  // and 1. An unknown latency scales that down to about 0.30 to 0.55.
  double opacity = 0.55 + 0.45 * easeInOut(wave);
  if (latencyMs < 0) opacity *= 0.55;
  return opacity;
}

bool isVisible(const ServerListEntry& entry, bool selectorOptionsEmpty) {
  return selectorOptionsEmpty || entry.isAuto || entry.selectorTag.has_value();
}

QList<ServerListEntry> visibleEntries(const QList<ServerListEntry>& ordered, bool selectorOptionsEmpty) {
  QList<ServerListEntry> result;
  for (const ServerListEntry& entry : ordered) {
    if (isVisible(entry, selectorOptionsEmpty)) result.append(entry);
  }
  return result;
}

bool isSelected(const ServerListEntry& entry, const std::optional<QString>& chosenTag,
                const QString& selectedServerTag) {
  if (entry.isAuto) return !chosenTag.has_value();
  // With no chosen tag, an entry without a selector tag can match here while Auto matches as well,
  // so more than one entry may be selected at once.
  if (!entry.selectorTag) return entry.tag == selectedServerTag;
  // Both sides are optionals, and the entry's holds a value at this point, so an absent choice
  // compares unequal.
  return chosenTag == entry.selectorTag;
}

QString selectedKey(const QList<ServerListEntry>& ordered, bool selectorOptionsEmpty,
                    const std::optional<QString>& chosenTag, const QString& selectedServerTag) {
  QString key;
  for (const ServerListEntry& entry : ordered) {
    // There is no early exit, so a later match replaces an earlier one. If no options are known,
    // nothing is chosen and the selected server is listed after Auto, both match and the server's
    // tag is returned.
    if (isVisible(entry, selectorOptionsEmpty) && isSelected(entry, chosenTag, selectedServerTag)) key = entry.tag;
  }
  return key;
}

SelectionAction selectionAction(const ServerListEntry& entry) {
  if (entry.isAuto) return SelectionAction::changeServerToAuto;
  return entry.selectorTag ? SelectionAction::changeServerToTag : SelectionAction::selectServer;
}

QString catalogueServerTag(const std::optional<QString>& chosenTag, const QString& selectedServerTag) {
  const QList<VpnServer>& catalogue = vpnServerCatalogue();
  const auto selected = std::find_if(catalogue.begin(), catalogue.end(),
                                     [&](const VpnServer& server) { return server.tag == selectedServerTag; });
  // A selected server that is not in the catalogue is replaced by the automatic one, so the end
  // iterator is not dereferenced.
  return catalogueServerForTag(chosenTag, selected != catalogue.end() ? *selected : autoVpnServer()).tag;
}

int displayLatency(std::optional<int> measured, int madeUp) {
  // This tests for presence, not for the value: a measured 0 is kept and does not fall back to the
  // made-up figure.
  return measured ? *measured : madeUp;
}

int sheetRowLatency(bool visible, std::optional<int> measured, int madeUp) {
  return visible ? displayLatency(measured, madeUp) : 0;
}

}  // namespace orvex::servers

namespace orvex {

namespace {

QList<servers::ServerListEntry> entriesFromList(const QVariantList& list) {
  QList<servers::ServerListEntry> entries;
  entries.reserve(list.size());
  for (const QVariant& item : list) entries.append(ServerLogic::entryFromMap(item.toMap()));
  return entries;
}

std::optional<QString> chosen(bool hasChosenTag, const QString& chosenTag) {
  // The flag alone decides. An empty chosenTag with the flag set is still a choice, so Auto does
  // not count as selected.
  return hasChosenTag ? std::optional<QString>(chosenTag) : std::nullopt;
}

std::optional<int> measuredLatency(const QVariant& measured) {
  const auto value = home::optionalInt(measured);
  // A negative number becomes none here, so callers from QML fall back to the made-up latency; the
  // plain displayLatency would return it unchanged.
  if (!value || *value < 0) return std::nullopt;
  return value;
}

}  // namespace

servers::ServerListEntry ServerLogic::entryFromMap(const QVariantMap& map) {
  servers::ServerListEntry entry;
  entry.tag = map.value(QStringLiteral("tag")).toString();
  entry.name = map.value(QStringLiteral("name")).toString();
  entry.isAuto = map.value(QStringLiteral("isAuto")).toBool();
  const QString selectorTag = map.value(QStringLiteral("selectorTag")).toString();
  // An empty or missing value leaves the optional unset. Storing the empty text would make
  // has_value() true, and isVisible would then treat the group as offered.
  if (!selectorTag.isEmpty()) entry.selectorTag = selectorTag;
  return entry;
}

QVariantList ServerLogic::visibleEntries(const QVariantList& ordered, bool selectorOptionsEmpty) const {
  QVariantList result;
  for (const QVariant& item : ordered) {
    // The converted entry serves the test alone. The original item is what gets appended, so
    // further keys in the map reach QML untouched.
    if (servers::isVisible(entryFromMap(item.toMap()), selectorOptionsEmpty)) result.append(item);
  }
  return result;
}

bool ServerLogic::isVisible(const QVariantMap& entry, bool selectorOptionsEmpty) const {
  return servers::isVisible(entryFromMap(entry), selectorOptionsEmpty);
}

bool ServerLogic::isSelected(const QVariantMap& entry, bool hasChosenTag, const QString& chosenTag,
                             const QString& selectedServerTag) const {
  return servers::isSelected(entryFromMap(entry), chosen(hasChosenTag, chosenTag), selectedServerTag);
}

QString ServerLogic::selectedKey(const QVariantList& ordered, bool selectorOptionsEmpty, bool hasChosenTag,
                                 const QString& chosenTag, const QString& selectedServerTag) const {
  return servers::selectedKey(entriesFromList(ordered), selectorOptionsEmpty, chosen(hasChosenTag, chosenTag),
                              selectedServerTag);
}

QString ServerLogic::catalogueServerTag(bool hasChosenTag, const QString& chosenTag,
                                        const QString& selectedServerTag) const {
  return servers::catalogueServerTag(chosen(hasChosenTag, chosenTag), selectedServerTag);
}

QString ServerLogic::selectionAction(const QVariantMap& entry) const {
  switch (servers::selectionAction(entryFromMap(entry))) {
    case servers::SelectionAction::changeServerToAuto: return QStringLiteral("changeServerToAuto");
    case servers::SelectionAction::changeServerToTag: return QStringLiteral("changeServerToTag");
    // Leaves the switch for the return below, which gives the function a result on every path.
    // Without a default label, compilers can warn when an enumerator is added but not handled.
    case servers::SelectionAction::selectServer: break;
  }
  return QStringLiteral("selectServer");
}

int ServerLogic::displayLatency(const QVariant& measured, int madeUp) const {
  return servers::displayLatency(measuredLatency(measured), madeUp);
}

int ServerLogic::sheetRowLatency(bool visible, const QVariant& measured, int madeUp) const {
  return servers::sheetRowLatency(visible, measuredLatency(measured), madeUp);
}

}  // namespace orvex

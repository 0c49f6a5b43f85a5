#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The rules the server screens share, over plain values: a catalogue entry is its tag, name and
// automatic flag plus its selector tag (the option of the backend's "Select" selector that the
// entry's name maps to; none for Auto and for groups the backend does not offer).
namespace orvex::servers {

inline constexpr QRgb kMutedGrey = 0xFFAAA0A6;
inline constexpr QRgb kLatencyGreen = 0xFF7BE0A3;
inline constexpr QRgb kLatencyAmber = 0xFFE8C468;
inline constexpr QRgb kLatencyRed = 0xFFFF1A1A;
inline constexpr int kBarCount = 4;

struct ServerListEntry {
  QString tag;
  QString name;
  bool isAuto = false;
  std::optional<QString> selectorTag;
};

// Colour of a latency text: grey when unknown (negative), then green, amber, red.
QColor latencyColor(int latencyMs);
// How many of the four bars are lit; an unknown (negative) latency lights all four.
int litBars(int latencyMs);
QString latencyText(int latencyMs);  // "42 ms"
// Opacity of lit bar `bar` (1 … 4) of the pulsing indicator at pulse phase `t` (0 … 1): a
// brightness wave running from the shortest bar to the tallest; dimmer for an unknown latency.
double pulsingBarOpacity(double t, int bar, int latencyMs);

// Shown when the backend offered no options yet, and otherwise Auto plus the offered groups.
bool isVisible(const ServerListEntry& entry, bool selectorOptionsEmpty);
QList<ServerListEntry> visibleEntries(const QList<ServerListEntry>& ordered, bool selectorOptionsEmpty);

// Auto is selected while no tag is chosen; an entry the backend offers when the chosen tag is its
// option; any other entry when it is the service's selected server.
bool isSelected(const ServerListEntry& entry, const std::optional<QString>& chosenTag,
                const QString& selectedServerTag);
// The sheet's selected key: the tag of the last visible entry the rule marks, or empty text.
QString selectedKey(const QList<ServerListEntry>& ordered, bool selectorOptionsEmpty,
                    const std::optional<QString>& chosenTag, const QString& selectedServerTag);

// The catalogue tag of the group the chosen tag stands for (catalogueServerForTag): "auto" while
// nothing is chosen, else the group named by the tag, else the selected server when it is in the
// catalogue, else "auto".
QString catalogueServerTag(const std::optional<QString>& chosenTag, const QString& selectedServerTag);

enum class SelectionAction {
  changeServerToAuto,  // VpnService.changeServer(none)
  changeServerToTag,   // VpnService.changeServer(selectorTag)
  selectServer,        // VpnService.selectServer(entry)
};
SelectionAction selectionAction(const ServerListEntry& entry);

// The latency a row shows: the measurement when there is one, else the made-up figure.
int displayLatency(std::optional<int> measured, int madeUp);
// A row of the sheet's list: entries hidden from the visible set read 0.
int sheetRowLatency(bool visible, std::optional<int> measured, int madeUp);

}  // namespace orvex::servers

namespace orvex {

// QML's access to the server rules. An entry is a map {tag, name, isAuto, selectorTag}, where a
// missing or empty selectorTag means none (ServerGroups.entries carry it).
class ServerLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE QColor latencyColor(int latencyMs) const { return servers::latencyColor(latencyMs); }
  Q_INVOKABLE int litBars(int latencyMs) const { return servers::litBars(latencyMs); }
  Q_INVOKABLE QString latencyText(int latencyMs) const { return servers::latencyText(latencyMs); }
  Q_INVOKABLE double pulsingBarOpacity(double t, int bar, int latencyMs) const {
    return servers::pulsingBarOpacity(t, bar, latencyMs);
  }
  // The visible entries, in the given (display) order.
  Q_INVOKABLE QVariantList visibleEntries(const QVariantList& ordered, bool selectorOptionsEmpty) const;
  Q_INVOKABLE bool isVisible(const QVariantMap& entry, bool selectorOptionsEmpty) const;
  // hasChosenTag/chosenTag: SettingsService.hasSelectedServerTag / selectedServerTag.
  Q_INVOKABLE bool isSelected(const QVariantMap& entry, bool hasChosenTag, const QString& chosenTag,
                              const QString& selectedServerTag) const;
  Q_INVOKABLE QString selectedKey(const QVariantList& ordered, bool selectorOptionsEmpty, bool hasChosenTag,
                                  const QString& chosenTag, const QString& selectedServerTag) const;
  // The catalogue tag of the group the chosen tag stands for (catalogueServerForTag): "auto" while
  // nothing is chosen, else the group named by the tag, else the selected server.
  Q_INVOKABLE QString catalogueServerTag(bool hasChosenTag, const QString& chosenTag,
                                         const QString& selectedServerTag) const;
  // "changeServerToAuto", "changeServerToTag" or "selectServer".
  Q_INVOKABLE QString selectionAction(const QVariantMap& entry) const;
  // `measured` null, undefined or negative means none.
  Q_INVOKABLE int displayLatency(const QVariant& measured, int madeUp) const;
  Q_INVOKABLE int sheetRowLatency(bool visible, const QVariant& measured, int madeUp) const;

  static servers::ServerListEntry entryFromMap(const QVariantMap& map);
};

}  // namespace orvex

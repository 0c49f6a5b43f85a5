#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <nlohmann/json.hpp>

#include <optional>

#include "l10n/app_language.h"

namespace orvex {

class VpnService;

// A server group of the fixed catalogue.
struct VpnServer {
  QString tag;
  QString name;
  QString badge;
  QString description;
  bool isAuto = false;

  bool operator==(const VpnServer&) const = default;
  QVariantMap toVariantMap() const;
};

// The catalogue in display order; the first entry is the automatic choice.
const QList<VpnServer>& vpnServerCatalogue();
const VpnServer& autoVpnServer();

// The canonical group name of a backend option or tag ("Макс Стелс § NL-2" gives "Max Stealth",
// "Germany § 3" gives "Germany").
QString friendlyServerName(const QString& text);

// The name of the group's icon, which the UI maps to a glyph: "refresh", "bolt", "hourglass",
// "antenna", "shield", "visibility_off" or "lock".
QString iconForServer(const VpnServer& server);

// Automatic entries first, then the others, each in catalogue order.
QList<VpnServer> orderedServers();

// The catalogue entry for the settings' chosen tag: Auto when none is chosen, the entry whose name
// matches the tag's friendly name, else the service's selected server.
VpnServer catalogueServerForTag(const VpnService& service);
// The same rule over the chosen tag (none when nothing is chosen) and the selected server.
VpnServer catalogueServerForTag(const std::optional<QString>& chosenTag, const VpnServer& selected);

// The string table's text for `key`, or `fallback` when the table has none.
QString serverCopy(AppLanguage language, const QString& key, const QString& fallback);
QString serverName(AppLanguage language, const VpnServer& server);
QString serverDescription(AppLanguage language, const VpnServer& server);

// Reading the backend's sing-box configuration.
namespace server_config {
// The options of the "Select" selector without "Auto"; none when the configuration has no such
// selector (the previous options then stay in use).
std::optional<QStringList> readSelector(const nlohmann::ordered_json& config);
struct Endpoint {
  QString host;
  int port = 0;
  bool operator==(const Endpoint&) const = default;
};
// Proxy endpoints by outbound tag, skipping groups and the built-in outbound types.
void cacheEndpoints(const nlohmann::ordered_json& config, QHash<QString, Endpoint>& endpoints);
// friendlyServerName(option) in lower case -> option; a later option wins a shared key.
QHash<QString, QString> optionIndex(const QStringList& selectorOptions);
// The selector tag of a catalogue entry: none for Auto or when the index has no such group.
std::optional<QString> selectorTagFor(const VpnServer& server, const QHash<QString, QString>& index);
}  // namespace server_config

}  // namespace orvex

#include "screens/servers/server_groups.h"

#include <QHash>

#include "core/qml_registry.h"
#include "settings/settings_service.h"
#include "vpn/vpn_service.h"

namespace orvex {

namespace servers {

QString glyphForIcon(const QString& icon) {
  static const QHash<QString, QString> glyphs = {
      {QStringLiteral("refresh"), QStringLiteral("autorenew")},
      {QStringLiteral("bolt"), QStringLiteral("bolt")},
      {QStringLiteral("hourglass"), QStringLiteral("hourglass_empty")},
      {QStringLiteral("antenna"), QStringLiteral("settings_input_antenna")},
      {QStringLiteral("shield"), QStringLiteral("shield")},
      {QStringLiteral("visibility_off"), QStringLiteral("visibility_off")},
      {QStringLiteral("lock"), QStringLiteral("lock")},
  };
  return glyphs.value(icon, QStringLiteral("bolt"));
}

QList<ServerGroup> serverGroups(const VpnService& vpn, AppLanguage language) {
  const auto index = vpn.optionIndex();
  QList<ServerGroup> groups;
  for (const VpnServer& server : orderedServers()) {
    ServerListEntry entry{server.tag, server.name, server.isAuto, std::nullopt};
    if (!server.isAuto) entry.selectorTag = server_config::selectorTagFor(server, index);
    groups.append({server, entry, serverName(language, server), serverDescription(language, server),
                   glyphForIcon(iconForServer(server))});
  }
  return groups;
}

}  // namespace servers

ServerGroups::ServerGroups(VpnService* vpn, SettingsService* settings, QObject* parent)
    : QObject(parent), _vpn(vpn), _settings(settings) {
  if (_vpn) connect(_vpn, &VpnService::selectorOptionsChanged, this, &ServerGroups::_reread);
  if (_settings) connect(_settings, &SettingsService::changed, this, &ServerGroups::_reread);
  _reread();
}

ServerGroups* ServerGroups::create(QQmlEngine* engine, QJSEngine*) {
  // One per QML engine, owned by it: the services it reads outlive every engine.
  const QmlServices* services = QmlServices::of(engine);
  if (!services) return new ServerGroups(nullptr, nullptr);
  return new ServerGroups(services->service<VpnService>(), services->service<SettingsService>());
}

void ServerGroups::_reread() {
  QVariantList entries;
  if (_vpn) {
    const AppLanguage language = _settings ? _settings->appLanguage() : AppLanguage::en;
    for (const servers::ServerGroup& group : servers::serverGroups(*_vpn, language)) {
      QVariantMap map = group.server.toVariantMap();
      map.insert(QStringLiteral("selectorTag"), group.entry.selectorTag.value_or(QString()));
      map.insert(QStringLiteral("shownName"), group.shownName);
      map.insert(QStringLiteral("shownDescription"), group.shownDescription);
      map.insert(QStringLiteral("glyph"), group.glyph);
      entries.append(map);
    }
  }
  if (entries == _entries) return;
  _entries = std::move(entries);
  Q_EMIT entriesChanged();
}

}  // namespace orvex

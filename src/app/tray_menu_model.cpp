#include "app/tray_menu_model.h"

#include "core/async.h"
#include "l10n/app_strings.h"
#include "vpn/vpn_server.h"
#include "vpn/vpn_service.h"

namespace orvex::tray {

namespace {

QString stateText(AppLanguage language, VpnConnectionState state, bool reconnecting) {
  if (reconnecting && state != VpnConnectionState::connected)
    return appStringsText(language, QStringLiteral("home.reconnecting"));
  switch (state) {
    case VpnConnectionState::connected: return appStringsText(language, QStringLiteral("home.connected"));
    case VpnConnectionState::connecting: return appStringsText(language, QStringLiteral("home.connecting"));
    case VpnConnectionState::disconnecting: return appStringsText(language, QStringLiteral("home.disconnecting"));
    case VpnConnectionState::disconnected: break;
  }
  return appStringsText(language, QStringLiteral("home.disconnected"));
}

// The catalogue as the sheet's list reads it: display order, with each group's selector tag.
QList<std::pair<VpnServer, servers::ServerListEntry>> catalogueEntries(const VpnService& vpn) {
  const auto index = vpn.optionIndex();
  QList<std::pair<VpnServer, servers::ServerListEntry>> list;
  for (const VpnServer& server : orderedServers()) {
    servers::ServerListEntry entry{server.tag, server.name, server.isAuto, std::nullopt};
    if (!server.isAuto) entry.selectorTag = server_config::selectorTagFor(server, index);
    list.append({server, entry});
  }
  return list;
}

}  // namespace

QString shownServerName(const VpnService& vpn, AppLanguage language) {
  return serverName(language, catalogueServerForTag(vpn));
}

MenuModel menuModel(const VpnService& vpn, AppLanguage language, bool killSwitchBlocking) {
  MenuModel model;
  const VpnConnectionState state = vpn.status().state;
  const bool connected = state == VpnConnectionState::connected;
  const bool reconnecting = vpn.reconnecting();
  model.connectText = appStringsText(
      language, connected || reconnecting ? QStringLiteral("home.disconnect") : QStringLiteral("home.connect"));
  // While reconnecting, also during an attempt: the entry ends the retries.
  model.connectEnabled = connected || state == VpnConnectionState::disconnected ||
                         (reconnecting && state != VpnConnectionState::disconnecting);

  const auto entries = catalogueEntries(vpn);
  QList<servers::ServerListEntry> plain;
  for (const auto& [server, entry] : entries) plain.append(entry);
  const bool noOptions = vpn.selectorOptions().isEmpty();
  const QString checkedTag =
      servers::selectedKey(plain, noOptions, vpn.selectedServerTag(), vpn.selectedServer().tag);
  for (const auto& [server, entry] : entries) {
    if (!servers::isVisible(entry, noOptions)) continue;
    model.servers.append({entry, serverName(language, server), entry.tag == checkedTag});
  }
  model.serversEnabled = !vpn.switchingTo().has_value();

  const QString stateLine = killSwitchBlocking ? appStringsText(language, QStringLiteral("killswitch.blocked"))
                                               : stateText(language, state, reconnecting);
  model.toolTip = QStringLiteral("OrvexProxy\n%1\n%2").arg(stateLine, shownServerName(vpn, language));
  return model;
}

bool chooseServer(VpnService& vpn, const QString& tag) {
  for (const auto& [server, entry] : catalogueEntries(vpn)) {
    if (entry.tag != tag || !servers::isVisible(entry, vpn.selectorOptions().isEmpty())) continue;
    switch (servers::selectionAction(entry)) {
      case servers::SelectionAction::changeServerToAuto: vpn.changeServerToAuto(); break;
      case servers::SelectionAction::changeServerToTag: vpn.changeServerTo(*entry.selectorTag); break;
      case servers::SelectionAction::selectServer: vpn.selectServer(server); break;
    }
    return true;
  }
  return false;
}

}  // namespace orvex::tray

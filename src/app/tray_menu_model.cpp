/*
 * Turns the VPN service's state into plain data for the tray menu, and a chosen tag back into a
 * call on the service. menuModel() only reads, so its results can be compared to see whether the
 * menu changed. Both directions use the same server groups and the same visibility test, so a
 * group that the menu hides cannot be chosen by its tag either.
 */
#include "app/tray_menu_model.h"

#include "core/async.h"
#include "l10n/app_strings.h"
#include "screens/servers/server_groups.h"
#include "vpn/vpn_server.h"
#include "vpn/vpn_service.h"

namespace orvex::tray {

namespace {

QString stateText(AppLanguage language, VpnConnectionState state, bool reconnecting) {
  // Retrying outranks connecting, disconnecting and disconnected, so the text does not flicker
  // between attempts; only a real connection overrides it.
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

}  // namespace

QString shownServerName(const VpnService& vpn, AppLanguage language) {
  return serverName(language, catalogueServerForTag(vpn));
}

MenuModel menuModel(const VpnService& vpn, AppLanguage language, bool killSwitchBlocking) {
  MenuModel model;
  const VpnConnectionState state = vpn.status().state;
  const bool connected = state == VpnConnectionState::connected;
  const bool reconnecting = vpn.reconnecting();
  // A first attempt (connecting, not reconnecting) shows the connect text with the entry disabled.
  // The same state during a reconnect shows the disconnect text with the entry enabled.
  model.connectText = appStringsText(
      language, connected || reconnecting ? QStringLiteral("home.disconnect") : QStringLiteral("home.connect"));
  // While reconnecting, also during an attempt: the entry ends the retries.
  model.connectEnabled = connected || state == VpnConnectionState::disconnected ||
                         (reconnecting && state != VpnConnectionState::disconnecting);

  const QList<servers::ServerGroup> groups = servers::serverGroups(vpn, language);
  QList<servers::ServerListEntry> plain;
  // The checked tag is worked out from all groups, before the hidden ones are skipped. If it
  // belongs to a hidden group, no entry is checked.
  for (const servers::ServerGroup& group : groups) plain.append(group.entry);
  const bool noOptions = vpn.selectorOptions().isEmpty();
  const QString checkedTag = servers::selectedKey(plain, noOptions, vpn.selectedServerTag(), vpn.selectedServer().tag);
  for (const servers::ServerGroup& group : groups) {
    if (!servers::isVisible(group.entry, noOptions)) continue;
    model.servers.append({group.entry, group.shownName, group.entry.tag == checkedTag});
  }
  model.serversEnabled = !vpn.switchingTo().has_value();

  const QString stateLine = killSwitchBlocking ? appStringsText(language, QStringLiteral("killswitch.blocked"))
                                               : stateText(language, state, reconnecting);
  // The two-argument arg() fills both places in one pass, so a server name that contains a percent
  // sign and a digit is not expanded again.
  model.toolTip = QStringLiteral("OrvexProxy\n%1\n%2").arg(stateLine, shownServerName(vpn, language));
  return model;
}

bool chooseServer(VpnService& vpn, const QString& tag) {
  // The language only names the groups; the choice does not depend on it.
  for (const servers::ServerGroup& group : servers::serverGroups(vpn, AppLanguage::en)) {
    const servers::ServerListEntry& entry = group.entry;
    // Visibility is tested afresh because the service may have changed since the menu was built.
    if (entry.tag != tag || !servers::isVisible(entry, vpn.selectorOptions().isEmpty())) continue;
    switch (servers::selectionAction(entry)) {
      case servers::SelectionAction::changeServerToAuto: vpn.changeServerToAuto(); break;
      // The dereference relies on selectionAction() choosing this case only for entries that have
      // a selectorTag.
      case servers::SelectionAction::changeServerToTag: vpn.changeServerTo(*entry.selectorTag); break;
      case servers::SelectionAction::selectServer: vpn.selectServer(group.server); break;
    }
    return true;
  }
  return false;
}

}  // namespace orvex::tray

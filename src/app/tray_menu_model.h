#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "l10n/app_language.h"
#include "screens/servers/server_logic.h"

namespace orvex {

class VpnService;

namespace tray {

// One server group of the tray's menu.
struct ServerItem {
  servers::ServerListEntry entry;
  QString text;  // the name the home screen's sheet shows, in the interface language
  bool checked = false;
  bool operator==(const ServerItem& other) const {
    return entry.tag == other.entry.tag && entry.selectorTag == other.entry.selectorTag && text == other.text &&
           checked == other.checked;
  }
};

// What the tray's menu is built from: the same groups, order, names and checked group as the home
// screen's server sheet, and the connection entry's text and state.
struct MenuModel {
  QString connectText;
  bool connectEnabled = true;
  QList<ServerItem> servers;
  // Closed while the service changes servers, as the home screen is.
  bool serversEnabled = true;
  QString toolTip;
  bool operator==(const MenuModel&) const = default;
};

MenuModel menuModel(const VpnService& vpn, AppLanguage language, bool killSwitchBlocking);

// The group the home screen shows in its server picker.
QString shownServerName(const VpnService& vpn, AppLanguage language);

// Makes the sheet's choice of the group with catalogue tag `tag`; false when the menu shows no
// such group.
bool chooseServer(VpnService& vpn, const QString& tag);

}  // namespace tray
}  // namespace orvex

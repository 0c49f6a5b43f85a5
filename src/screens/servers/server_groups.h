#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "l10n/app_language.h"
#include "screens/servers/server_logic.h"
#include "vpn/vpn_server.h"

class QJSEngine;
class QQmlEngine;

namespace orvex {

class SettingsService;
class VpnService;

namespace servers {

// A server group as every list of them shows it (the home sheet, the servers screen, the tray).
struct ServerGroup {
  VpnServer server;
  ServerListEntry entry;
  QString shownName;
  QString shownDescription;
  // The Material Icons ligature of the group's icon.
  QString glyph;
};

// The Material Icons ligature for an icon name of iconForServer ("bolt" for one it does not know).
QString glyphForIcon(const QString& icon);

// The catalogue in display order, each group with its selector tag among the backend's options
// and its copy in `language`.
QList<ServerGroup> serverGroups(const VpnService& vpn, AppLanguage language);

}  // namespace servers

// The server groups for QML, in the settings' language: `entries` holds one map per group
// {tag, name, badge, description, isAuto, icon, selectorTag ("" for none), shownName,
// shownDescription, glyph}, re-read when the backend's options or the language change.
class ServerGroups : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)

 public:
  ServerGroups(VpnService* vpn, SettingsService* settings, QObject* parent = nullptr);
  static ServerGroups* create(QQmlEngine* qmlEngine, QJSEngine* engine);

  QVariantList entries() const { return _entries; }

 Q_SIGNALS:
  void entriesChanged();

 private:
  void _reread();

  QPointer<VpnService> _vpn;
  QPointer<SettingsService> _settings;
  QVariantList _entries;
};

}  // namespace orvex

#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "l10n/app_language.h"
#include "screens/servers/server_logic.h"
#include "screens/servers/servers_measurement.h"
#include "vpn/vpn_server.h"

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

// The server groups as a list for QML, in the settings' language, one row per group in display
// order. Two shapes, as the lists differ: the servers screen lists only the visible groups
// (`visibleOnly`) with every row the selected rule marks; the sheet lists all six with the one row
// of `selectedKey`, hidden groups at latency 0. The latency is `measurement`'s figure when one is
// set (the servers screen's own passes), else the service's, else the made-up one.
class ServerGroupsModel : public QAbstractListModel, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(bool visibleOnly READ visibleOnly WRITE setVisibleOnly NOTIFY visibleOnlyChanged)
  Q_PROPERTY(orvex::ServersMeasurement* measurement READ measurement WRITE setMeasurement NOTIFY measurementChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
  // The catalogue tag of the sheet's selected row, or "".
  Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY selectedKeyChanged)
  // The selector tags of the visible groups that have one, in display order: what a sheet measures.
  Q_PROPERTY(QStringList visibleSelectorTags READ visibleSelectorTags NOTIFY visibleSelectorTagsChanged)
  // Every group's catalogue tag, in display order.
  Q_PROPERTY(QStringList tags READ tags CONSTANT)

 public:
  enum Role {
    TagRole = Qt::UserRole + 1,
    NameRole,  // the catalogue's English name (the servers screen, the device sheet)
    DescriptionRole,
    ShownNameRole,  // in the settings' language (the sheet)
    ShownDescriptionRole,
    BadgeRole,
    IconRole,  // the Material Icons ligature
    IsAutoRole,
    SelectorTagRole,  // "" for none
    LatencyRole,
    SelectedRole,
  };
  Q_ENUM(Role)

  // Made by QML: uses the services published to its engine.
  explicit ServerGroupsModel(QObject* parent = nullptr);
  ServerGroupsModel(VpnService* vpn, SettingsService* settings, QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  bool visibleOnly() const { return _visibleOnly; }
  void setVisibleOnly(bool visibleOnly);
  ServersMeasurement* measurement() const { return _measurement; }
  void setMeasurement(ServersMeasurement* measurement);
  int count() const { return int(_rows.size()); }
  QString selectedKey() const { return _selectedKey; }
  QStringList visibleSelectorTags() const { return _visibleSelectorTags; }
  QStringList tags() const;

  // The selection action for the row's group (the press already gave the haptic click).
  Q_INVOKABLE void select(int row);

 Q_SIGNALS:
  void visibleOnlyChanged();
  void measurementChanged();
  void countChanged();
  void selectedKeyChanged();
  void visibleSelectorTagsChanged();

 private:
  struct Row {
    servers::ServerGroup group;
    bool visible = false;
    int latency = 0;
    bool selected = false;
  };

  void _attach(VpnService* vpn, SettingsService* settings);
  // Rows are reset when the groups themselves changed (options, language, shape); otherwise they
  // keep their place and only their latency and selection are told.
  void _rebuild();
  void _computeDerived(QList<Row>& rows, QString& selectedKey) const;

  QPointer<VpnService> _vpn;
  QPointer<SettingsService> _settings;
  QPointer<ServersMeasurement> _measurement;
  QMetaObject::Connection _measurementConnection;
  bool _visibleOnly = false;
  QList<Row> _rows;
  QString _selectedKey;
  QStringList _visibleSelectorTags;
};

// The group the saved choice stands for, as the home screen's picker shows it, with the latency
// measured under the saved selection itself (a group's options each have their own).
class ServerChoice : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QString tag READ tag NOTIFY changed)
  Q_PROPERTY(QString shownName READ shownName NOTIFY changed)
  Q_PROPERTY(QString icon READ icon NOTIFY changed)
  Q_PROPERTY(bool isAuto READ isAuto NOTIFY changed)
  Q_PROPERTY(int latency READ latency NOTIFY changed)

 public:
  // Made by QML: uses the services published to its engine.
  explicit ServerChoice(QObject* parent = nullptr);
  ServerChoice(VpnService* vpn, SettingsService* settings, QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

  QString tag() const { return _group.entry.tag; }
  QString shownName() const { return _group.shownName; }
  QString icon() const { return _group.glyph; }
  bool isAuto() const { return _group.server.isAuto; }
  int latency() const { return _latency; }

 Q_SIGNALS:
  void changed();

 private:
  void _attach(VpnService* vpn, SettingsService* settings);
  void _reread();

  QPointer<VpnService> _vpn;
  QPointer<SettingsService> _settings;
  servers::ServerGroup _group;
  int _latency = -1;
};

}  // namespace orvex

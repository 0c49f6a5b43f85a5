/*
 * Builds the server list for QML and the single entry that stands for the current choice.
 * serverGroups joins the fixed catalogue with the selector options the VPN service knows at that
 * moment and adds texts in the interface language. ServerGroupsModel and ServerChoice both start
 * from it, listen to the same VPN and settings signals, and recompute everything on each of them.
 * They then compare with what they hold and signal only what differs. Choosing a row goes to the
 * VPN service, and the list follows through that service's signals.
 */
#include "screens/servers/server_groups.h"

#include <QHash>

#include "core/qml_registry.h"
#include "settings/settings_service.h"
#include "vpn/vpn_service.h"

namespace orvex {

namespace servers {

// A name missing from the table gets the "bolt" glyph, so a new icon name shows something until it
// is added here. The table is built once, on the first call.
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
    // The automatic entry never gets a selector tag. Code further down relies on that: without a
    // tag there is no measured ping to look up.
    if (!server.isAuto) entry.selectorTag = server_config::selectorTagFor(server, index);
    groups.append({server, entry, serverName(language, server), serverDescription(language, server),
                   glyphForIcon(iconForServer(server))});
  }
  return groups;
}

}  // namespace servers

namespace {

// Negative readings mean that nothing was measured: 48 stays 48 and 0 stays 0, while -2, which
// callers pass when there is no tag to ask about, becomes nullopt.
std::optional<int> measuredLatency(int measured) {
  return measured >= 0 ? std::optional<int>(measured) : std::nullopt;
}

}  // namespace

ServerGroupsModel::ServerGroupsModel(QObject* parent) : ServerGroupsModel(nullptr, nullptr, parent) {}

ServerGroupsModel::ServerGroupsModel(VpnService* vpn, SettingsService* settings, QObject* parent)
    : QAbstractListModel(parent) {
  _attach(vpn, settings);
}

// Does the attaching for objects made by QML, whose constructor had no services to use. With a VPN
// service already set it is skipped, or each signal would run _rebuild twice.
void ServerGroupsModel::classBegin() {
  if (const QmlServices* services = QmlServices::of(this); services && !_vpn)
    _attach(services->service<VpnService>(), services->service<SettingsService>());
}

void ServerGroupsModel::_attach(VpnService* vpn, SettingsService* settings) {
  _vpn = vpn;
  _settings = settings;
  if (_vpn) {
    connect(_vpn, &VpnService::selectorOptionsChanged, this, &ServerGroupsModel::_rebuild);
    connect(_vpn, &VpnService::selectedServerChanged, this, &ServerGroupsModel::_rebuild);
    // New measurements come with these.
    connect(_vpn, &VpnService::stateChanged, this, &ServerGroupsModel::_rebuild);
    connect(_vpn, &VpnService::pingMeasured, this, &ServerGroupsModel::_rebuild);
    connect(_vpn, &VpnService::pingsCleared, this, &ServerGroupsModel::_rebuild);
  }
  if (_settings) connect(_settings, &SettingsService::changed, this, &ServerGroupsModel::_rebuild);
  _rebuild();
}

int ServerGroupsModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ServerGroupsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= _rows.size()) return {};
  const Row& row = _rows.at(index.row());
  const servers::ServerGroup& group = row.group;
  switch (role) {
    case TagRole: return group.entry.tag;
    case NameRole: return group.server.name;
    case DescriptionRole: return group.server.description;
    case ShownNameRole: return group.shownName;
    case ShownDescriptionRole: return group.shownDescription;
    case BadgeRole: return group.server.badge;
    case IconRole: return group.glyph;
    case IsAutoRole: return group.server.isAuto;
    // QML gets an empty string for an entry without a selector tag, not an undefined value.
    case SelectorTagRole: return group.entry.selectorTag.value_or(QString());
    case LatencyRole: return row.latency;
    case SelectedRole: return row.selected;
    default: return {};
  }
}

QHash<int, QByteArray> ServerGroupsModel::roleNames() const {
  return {{TagRole, "tag"},
          {NameRole, "name"},
          {DescriptionRole, "description"},
          {ShownNameRole, "shownName"},
          {ShownDescriptionRole, "shownDescription"},
          {BadgeRole, "badge"},
          {IconRole, "icon"},
          {IsAutoRole, "isAuto"},
          {SelectorTagRole, "selectorTag"},
          {LatencyRole, "latency"},
          {SelectedRole, "selected"}};
}

void ServerGroupsModel::setVisibleOnly(bool visibleOnly) {
  if (_visibleOnly == visibleOnly) return;
  _visibleOnly = visibleOnly;
  // The rows are rebuilt before the signal, so a handler of visibleOnlyChanged already sees the
  // new list.
  _rebuild();
  Q_EMIT visibleOnlyChanged();
}

void ServerGroupsModel::setMeasurement(ServersMeasurement* measurement) {
  if (_measurement == measurement) return;
  // Only the link to the former measurement is cut; the connections to the services stay. On the
  // first call the handle is empty and this does nothing.
  disconnect(_measurementConnection);
  _measurement = measurement;
  if (_measurement)
    _measurementConnection =
        connect(_measurement, &ServersMeasurement::latenciesChanged, this, &ServerGroupsModel::_rebuild);
  _rebuild();
  Q_EMIT measurementChanged();
}

QStringList ServerGroupsModel::tags() const {
  QStringList tags;
  // Lists the whole catalogue, whatever visibleOnly says and even without a VPN service.
  for (const VpnServer& server : orderedServers()) tags << server.tag;
  return tags;
}

void ServerGroupsModel::select(int row) {
  if (!_vpn || row < 0 || row >= _rows.size()) return;
  // A copy, not a reference: the calls below can make the service emit selectedServerChanged, and
  // _rebuild may then replace _rows while the tag is still in use.
  const servers::ServerListEntry entry = _rows.at(row).group.entry;
  switch (servers::selectionAction(entry)) {
    case servers::SelectionAction::changeServerToAuto: _vpn->changeServerToAuto(); break;
    // The tag is dereferenced unchecked, so selectionAction must give this answer only for an
    // entry that has one.
    case servers::SelectionAction::changeServerToTag: _vpn->changeServerTo(*entry.selectorTag); break;
    case servers::SelectionAction::selectServer: _vpn->selectServerByTag(entry.tag); break;
  }
}

// Fills in latency and selection for rows that are already built. Without a VPN service it leaves
// the key empty, and _rebuild then has no rows either.
void ServerGroupsModel::_computeDerived(QList<Row>& rows, QString& selectedKey) const {
  if (!_vpn) return;
  const bool optionsEmpty = _vpn->selectorOptions().isEmpty();
  const std::optional<QString> chosen = _settings ? _settings->selectedServerTag() : std::nullopt;
  const QString selectedServerTag = _vpn->selectedServer().tag;
  QList<servers::ServerListEntry> entries;
  for (const Row& row : rows) entries.append(row.group.entry);
  // Selection has two modes. The full list finds one key for all entries together and marks the
  // row whose tag equals it; the visible-only list keeps the key empty and judges each row by
  // itself.
  selectedKey = _visibleOnly ? QString() : servers::selectedKey(entries, optionsEmpty, chosen, selectedServerTag);
  for (Row& row : rows) {
    const servers::ServerListEntry& entry = row.group.entry;
    const int madeUp = _vpn->shownPingForTag(entry.tag);
    // An attached measurement takes the place of the service's own pings. In that case a row
    // without a selector tag shows the madeUp value directly.
    if (_measurement)
      row.latency = entry.selectorTag ? _measurement->rowLatency(*entry.selectorTag, madeUp) : madeUp;
    else
      row.latency = servers::sheetRowLatency(
          row.visible, measuredLatency(entry.selectorTag ? _vpn->measuredPing(*entry.selectorTag) : -2), madeUp);
    row.selected = _visibleOnly ? servers::isSelected(entry, chosen, selectedServerTag) : entry.tag == selectedKey;
  }
}

// Builds a fresh list, then applies it in the gentlest way that fits: a full reset when the groups
// differ, otherwise updates to single rows.
void ServerGroupsModel::_rebuild() {
  QList<Row> rows;
  QStringList selectorTags;
  if (_vpn) {
    const AppLanguage language = _settings ? _settings->appLanguage() : AppLanguage::en;
    const bool optionsEmpty = _vpn->selectorOptions().isEmpty();
    for (const servers::ServerGroup& group : servers::serverGroups(*_vpn, language)) {
      const bool visible = servers::isVisible(group.entry, optionsEmpty);
      // Collected before the filter below, so visibleSelectorTags comes out the same in both
      // modes.
      if (visible && group.entry.selectorTag) selectorTags << *group.entry.selectorTag;
      if (_visibleOnly && !visible) continue;
      rows.append({group, visible});
    }
  }
  QString selectedKey;
  _computeDerived(rows, selectedKey);

  // Latency and selection are left out on purpose of this comparison, since they change often and
  // can be updated in place.
  const auto sameGroups = [&] {
    if (rows.size() != _rows.size()) return false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
      const servers::ServerGroup &a = rows[i].group, &b = _rows[i].group;
      if (a.server != b.server || a.entry.selectorTag != b.entry.selectorTag || a.shownName != b.shownName ||
          a.shownDescription != b.shownDescription || rows[i].visible != _rows[i].visible)
        return false;
    }
    return true;
  };
  if (!sameGroups()) {
    const int oldCount = count();
    // A reset makes views drop their delegates, so it is kept for changed groups. If only the ping
    // of one row in ten changes, the other branch sends a single dataChanged for that row.
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
    if (oldCount != count()) Q_EMIT countChanged();
  } else {
    for (qsizetype i = 0; i < rows.size(); ++i) {
      if (rows[i].latency == _rows[i].latency && rows[i].selected == _rows[i].selected) continue;
      _rows[i].latency = rows[i].latency;
      _rows[i].selected = rows[i].selected;
      Q_EMIT dataChanged(index(int(i)), index(int(i)), {LatencyRole, SelectedRole});
    }
  }
  // The rows are in place by now, so a handler of this signal or the next one reads a key and a
  // list that belong together.
  if (selectedKey != _selectedKey) {
    _selectedKey = selectedKey;
    Q_EMIT selectedKeyChanged();
  }
  if (selectorTags != _visibleSelectorTags) {
    _visibleSelectorTags = selectorTags;
    Q_EMIT visibleSelectorTagsChanged();
  }
}

ServerChoice::ServerChoice(QObject* parent) : ServerChoice(nullptr, nullptr, parent) {}

ServerChoice::ServerChoice(VpnService* vpn, SettingsService* settings, QObject* parent) : QObject(parent) {
  _attach(vpn, settings);
}

void ServerChoice::classBegin() {
  if (const QmlServices* services = QmlServices::of(this); services && !_vpn)
    _attach(services->service<VpnService>(), services->service<SettingsService>());
}

void ServerChoice::_attach(VpnService* vpn, SettingsService* settings) {
  _vpn = vpn;
  _settings = settings;
  if (_vpn) {
    connect(_vpn, &VpnService::selectorOptionsChanged, this, &ServerChoice::_reread);
    connect(_vpn, &VpnService::selectedServerChanged, this, &ServerChoice::_reread);
    connect(_vpn, &VpnService::stateChanged, this, &ServerChoice::_reread);
    connect(_vpn, &VpnService::pingMeasured, this, &ServerChoice::_reread);
    connect(_vpn, &VpnService::pingsCleared, this, &ServerChoice::_reread);
  }
  if (_settings) connect(_settings, &SettingsService::changed, this, &ServerChoice::_reread);
  _reread();
}

void ServerChoice::_reread() {
  // Stays empty, with latency -1, when there is no VPN service or no entry carries the wanted tag.
  servers::ServerGroup group;
  int latency = -1;
  if (_vpn) {
    const AppLanguage language = _settings ? _settings->appLanguage() : AppLanguage::en;
    const std::optional<QString> chosen = _settings ? _settings->selectedServerTag() : std::nullopt;
    const QString tag = servers::catalogueServerTag(chosen, _vpn->selectedServer().tag);
    for (const servers::ServerGroup& each : servers::serverGroups(*_vpn, language))
      if (each.entry.tag == tag) group = each;
    // Skipped without a match, as there is no tag to ask about. With a chosen tag measured at 48,
    // displayLatency receives 48 and the service's shown ping; with nothing chosen, -2 becomes
    // nullopt and only the shown ping carries a value.
    if (!group.entry.tag.isEmpty())
      latency = servers::displayLatency(measuredLatency(chosen ? _vpn->measuredPing(*chosen) : -2),
                                        _vpn->shownPingForTag(group.entry.tag));
  }
  // Must come before the move below, which empties the local group and overwrites the stored one.
  const bool same = group.server == _group.server && group.shownName == _group.shownName &&
                    group.glyph == _group.glyph && latency == _latency;
  _group = std::move(group);
  _latency = latency;
  if (!same) Q_EMIT changed();
}

}  // namespace orvex

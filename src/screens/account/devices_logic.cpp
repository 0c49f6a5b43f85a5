/*
 * Presents the signed-in user's used device slots as numbered list rows, with the used and allowed
 * figures beside them. The auth service comes from the constructor or, for a model made by QML,
 * from classBegin(); _reread() then runs at once and on each change of the service, updating rows
 * first and figures second.
 */
#include "screens/account/devices_logic.h"

#include <algorithm>

#include "auth/auth_service.h"
#include "core/qml_registry.h"

namespace orvex::devices {

// A figure of -3 gives 0 rows, 5 gives 5 and 1000000 gives 200.
int slotRowCount(int used) {
  return std::clamp(used, 0, kMaxSlotRows);
}

}  // namespace orvex::devices

namespace orvex {

DevicesModel::DevicesModel(QObject* parent) : DevicesModel(nullptr, parent) {}

DevicesModel::DevicesModel(AuthService* auth, QObject* parent) : QAbstractListModel(parent) {
  _attach(auth);
}

void DevicesModel::classBegin() {
  if (const QmlServices* services = QmlServices::of(this); services && !_auth)
    _attach(services->service<AuthService>());
}

void DevicesModel::_attach(AuthService* auth) {
  _auth = auth;
  if (_auth) connect(_auth, &AuthService::changed, this, &DevicesModel::_reread);
  _reread();
}

void DevicesModel::_reread() {
  const std::optional<AppUser> user = _auth ? _auth->currentUser() : std::nullopt;
  const int used = user ? user->devicesUsed : 0;
  const int limit = user ? user->devicesLimit : 0;
  const int rows = devices::slotRowCount(used);
  // Rows are numbered 1 … n, so a longer or shorter list only gains or loses its tail.
  if (rows > _rows) {
    // Going from 2 rows to 5 announces rows 2 to 4. The count must change between the begin and
    // end calls, as views read rowCount() around them.
    beginInsertRows({}, _rows, rows - 1);
    _rows = rows;
    endInsertRows();
  } else if (rows < _rows) {
    beginRemoveRows({}, rows, _rows - 1);
    _rows = rows;
    endRemoveRows();
  }
  // The figures are compared apart from the rows: from 250 to 300 used, the rows stay at 200 but
  // the figure changes.
  if (used == _used && limit == _limit) return;
  _used = used;
  _limit = limit;
  Q_EMIT figuresChanged();
}

int DevicesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : _rows;
}

QVariant DevicesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.parent().isValid() || index.row() >= _rows || role != SlotRole) return {};
  return index.row() + 1;
}

QHash<int, QByteArray> DevicesModel::roleNames() const {
  return {{SlotRole, "slot"}};
}

}  // namespace orvex

#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>

namespace orvex {
class AuthService;
}

namespace orvex::devices {

// Rows beyond this are not drawn: a backend figure in the millions would otherwise build a row
// for each and hold the window up.
inline constexpr int kMaxSlotRows = 200;

// How many slot rows the list has, 1 … used, for however many the account uses.
int slotRowCount(int used);

}  // namespace orvex::devices

namespace orvex {

// The account's device slots as the devices screen lists them: one row per used slot, its number
// in `slot`, with the used and allowed figures of the signed-in user (0 and 0 while signed out).
class DevicesModel : public QAbstractListModel, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(int used READ used NOTIFY figuresChanged)
  Q_PROPERTY(int limit READ limit NOTIFY figuresChanged)

 public:
  enum Role { SlotRole = Qt::UserRole + 1 };
  Q_ENUM(Role)

  // Made by QML: uses the services published to its engine.
  explicit DevicesModel(QObject* parent = nullptr);
  explicit DevicesModel(AuthService* auth, QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int used() const { return _used; }
  int limit() const { return _limit; }

 Q_SIGNALS:
  void figuresChanged();

 private:
  void _attach(AuthService* auth);
  void _reread();

  QPointer<AuthService> _auth;
  int _used = 0;
  int _limit = 0;
  int _rows = 0;
};

}  // namespace orvex

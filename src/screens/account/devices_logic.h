#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

namespace orvex::devices {

// Rows beyond this are not drawn: a backend figure in the millions would otherwise build a row
// for each and hold the window up.
inline constexpr int kMaxSlotRows = 200;

// The slot numbers with a row, 1 … used, for however many the account uses.
QVariantList slotRows(int used);

}  // namespace orvex::devices

namespace orvex {

class DevicesLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QVariantList slotRows(int used) const { return devices::slotRows(used); }
};

}  // namespace orvex

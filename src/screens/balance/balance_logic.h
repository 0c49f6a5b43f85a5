#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace orvex::balance {

// The top-up chips, in their order.
const QList<int>& presetAmounts();

// The custom amount field's text as a number of roubles: digits only (spaces around them aside),
// anything else, empty text included, reads 0. The value is not narrowed: an amount too large for
// an int stays too large, so the range check turns it away instead of a wrapped value passing.
double amountFromText(const QString& text);

}  // namespace orvex::balance

namespace orvex {

class BalanceLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QVariantList presetAmounts READ presetAmountsValue CONSTANT)

 public:
  using QObject::QObject;
  Q_INVOKABLE double amountFromText(const QString& text) const { return balance::amountFromText(text); }

 private:
  QVariantList presetAmountsValue() const;
};

}  // namespace orvex

#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace orvex {
class SubscriptionService;
}

namespace orvex::balance {

// The top-up chips, in their order.
const QList<int>& presetAmounts();

// The custom amount field's text as a number of roubles: digits only (spaces around them aside),
// anything else, empty text included, reads 0. The value is not narrowed: an amount too large for
// an int stays too large, so the range check turns it away instead of a wrapped value passing.
double amountFromText(const QString& text);

// What the balance screen shows of the promo redemption and the last top-up or activation.
struct Outcome {
  bool busy = false;
  bool promoLoading = false;
  bool promoShown = false;
  bool promoSucceeded = false;
  QString promoMessage;
  bool noticeShown = false;
  QString notice;
  bool noticeIsError = false;

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome outcomeOf(const SubscriptionService& subscription);

}  // namespace orvex::balance

namespace orvex {

// The balance screen's figures from the subscription service: the chips, whether a top-up or a
// promo redemption is under way, and the outcome texts with their colour's sense.
class BalanceModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QList<int> presetAmounts READ presetAmounts CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY outcomeChanged)
  Q_PROPERTY(bool promoLoading READ promoLoading NOTIFY outcomeChanged)
  // A redemption has a result to show (or is under way).
  Q_PROPERTY(bool promoShown READ promoShown NOTIFY outcomeChanged)
  Q_PROPERTY(bool promoSucceeded READ promoSucceeded NOTIFY outcomeChanged)
  Q_PROPERTY(QString promoMessage READ promoMessage NOTIFY outcomeChanged)
  Q_PROPERTY(bool noticeShown READ noticeShown NOTIFY outcomeChanged)
  // The pending notice in English; "" when none.
  Q_PROPERTY(QString notice READ notice NOTIFY outcomeChanged)
  Q_PROPERTY(bool noticeIsError READ noticeIsError NOTIFY outcomeChanged)

 public:
  // Made by QML: uses the services published to its engine.
  explicit BalanceModel(QObject* parent = nullptr);
  explicit BalanceModel(SubscriptionService* subscription, QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

  QList<int> presetAmounts() const { return balance::presetAmounts(); }
  bool busy() const { return _outcome.busy; }
  bool promoLoading() const { return _outcome.promoLoading; }
  bool promoShown() const { return _outcome.promoShown; }
  bool promoSucceeded() const { return _outcome.promoSucceeded; }
  QString promoMessage() const { return _outcome.promoMessage; }
  bool noticeShown() const { return _outcome.noticeShown; }
  QString notice() const { return _outcome.notice; }
  bool noticeIsError() const { return _outcome.noticeIsError; }

  Q_INVOKABLE double amountFromText(const QString& text) const { return balance::amountFromText(text); }

 Q_SIGNALS:
  void outcomeChanged();

 private:
  void _attach(SubscriptionService* subscription);
  void _reread();

  QPointer<SubscriptionService> _subscription;
  balance::Outcome _outcome;
};

}  // namespace orvex

#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

namespace orvex {

class AuthService;
class SubscriptionService;

// The bonuses screen's figures: the code and invite link to share, and what the referrals
// brought so far, from the signed-in user and the subscription service.
class BonusesModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QString code READ code NOTIFY codeChanged)
  Q_PROPERTY(QString inviteLink READ inviteLink NOTIFY codeChanged)
  Q_PROPERTY(QString totalReferrals READ totalReferrals NOTIFY figuresChanged)
  Q_PROPERTY(QString activeReferrals READ activeReferrals NOTIFY figuresChanged)
  Q_PROPERTY(QString earnings READ earnings NOTIFY figuresChanged)

 public:
  // Made by QML: uses the services published to its engine.
  explicit BonusesModel(QObject* parent = nullptr);
  BonusesModel(AuthService* auth, SubscriptionService* subscription, QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

  const QString& code() const { return _code; }
  const QString& inviteLink() const { return _inviteLink; }
  const QString& totalReferrals() const { return _totalReferrals; }
  const QString& activeReferrals() const { return _activeReferrals; }
  const QString& earnings() const { return _earnings; }

 Q_SIGNALS:
  void codeChanged();
  void figuresChanged();

 private:
  void _attach(AuthService* auth, SubscriptionService* subscription);
  void _reread();

  QPointer<AuthService> _auth;
  QPointer<SubscriptionService> _subscription;
  QString _code;
  QString _inviteLink;
  QString _totalReferrals;
  QString _activeReferrals;
  QString _earnings;
};

}  // namespace orvex

#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

#include "screens/home/home_logic.h"

namespace orvex {

class AuthService;
class SettingsService;
class SubscriptionService;
class VpnService;

// The home screen's plan card as it shows it, in the settings' language: the plan title, the
// status pill and caption, the three tiles and the traffic bar, from the signed-in user and the
// subscription service's figures.
class HomeModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  // The user is signed in and their plan is active.
  Q_PROPERTY(bool active READ active NOTIFY userChanged)
  Q_PROPERTY(QString planTitle READ planTitle NOTIFY planChanged)
  Q_PROPERTY(bool cardActive READ cardActive NOTIFY cardChanged)
  Q_PROPERTY(QString pillKey READ pillKey NOTIFY cardChanged)
  Q_PROPERTY(QColor pillColor READ pillColor NOTIFY cardChanged)
  Q_PROPERTY(QString captionKey READ captionKey NOTIFY cardChanged)
  Q_PROPERTY(QString devices READ devices NOTIFY cardChanged)
  Q_PROPERTY(QString renewal READ renewal NOTIFY cardChanged)
  Q_PROPERTY(QString daysLeft READ daysLeft NOTIFY cardChanged)
  Q_PROPERTY(QString usageText READ usageText NOTIFY cardChanged)
  Q_PROPERTY(QString usagePercentText READ usagePercentText NOTIFY cardChanged)
  Q_PROPERTY(double usageFraction READ usageFraction NOTIFY cardChanged)

 public:
  // Made by QML: uses the services published to its engine.
  explicit HomeModel(QObject* parent = nullptr);
  HomeModel(AuthService* auth, SubscriptionService* subscription, SettingsService* settings, VpnService* vpn,
            QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

  bool active() const { return _active; }
  QString planTitle() const { return _slide.title; }
  bool cardActive() const { return _card.active; }
  QString pillKey() const { return _card.pillKey; }
  QColor pillColor() const { return _card.pillColor; }
  QString captionKey() const { return _card.captionKey; }
  QString devices() const { return _card.devices; }
  QString renewal() const { return _card.renewal; }
  QString daysLeft() const { return _card.daysLeft; }
  QString usageText() const { return _card.usage.text(); }
  QString usagePercentText() const { return _card.usage.percentText(); }
  double usageFraction() const { return _card.usage.fraction; }

  // The manage sheet's figures as they are now, taken once when it opens: {plan, daysLeft,
  // traffic, devices, renewal, expiry, showBalanceCover, balanceCover, primaryKey, subscriptionPath}.
  Q_INVOKABLE QVariantMap manageRows() const;
  // At the screen's start: select the catalogue group the saved choice names, when it is not yet.
  Q_INVOKABLE void restoreServerSelection();

  // Clock of the renewal figures; tests fix it.
  void setClock(std::function<QDateTime()> clock);

 Q_SIGNALS:
  void userChanged();
  void planChanged();
  void cardChanged();

 private:
  void _attach(AuthService* auth, SubscriptionService* subscription, SettingsService* settings, VpnService* vpn);
  void _reread();
  std::optional<AppUser> _user() const;
  home::SubscriptionFigures _figures() const;
  AppStrings _strings() const;
  QDateTime _now() const { return _clock ? _clock() : QDateTime::currentDateTime(); }

  QPointer<AuthService> _auth;
  QPointer<SubscriptionService> _subscription;
  QPointer<SettingsService> _settings;
  QPointer<VpnService> _vpn;
  std::function<QDateTime()> _clock;
  bool _active = false;
  home::PlanSlide _slide;
  home::StatusCard _card;
};

}  // namespace orvex

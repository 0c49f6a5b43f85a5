#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include "screens/subscription/subscription_logic.h"

namespace orvex {

class AuthService;
class SettingsService;

// The plan configurator of the subscription screen: the tier, data, devices and months chosen,
// with the current plan card, the tier's figures and the summary they make, in the settings'
// language. It lives as long as the screen.
class SubscriptionModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  // The configuration; a tier chosen (selectPlan) brings its own data and devices.
  Q_PROPERTY(int gb READ gb WRITE setGb NOTIFY gbChanged)
  Q_PROPERTY(int devices READ devices WRITE setDevices NOTIFY devicesChanged)
  Q_PROPERTY(int months READ months WRITE setMonths NOTIFY monthsChanged)

  // The chosen tier (Lite until one is chosen).
  Q_PROPERTY(QString planId READ planId NOTIFY planChanged)
  Q_PROPERTY(bool adjustable READ adjustable NOTIFY planChanged)
  Q_PROPERTY(int planGb READ planGb NOTIFY planChanged)
  Q_PROPERTY(int dataMax READ dataMax NOTIFY planChanged)
  Q_PROPERTY(int dataDivisions READ dataDivisions NOTIFY planChanged)
  Q_PROPERTY(int planDevices READ planDevices NOTIFY planChanged)
  Q_PROPERTY(bool deviceAdjustable READ deviceAdjustable NOTIFY planChanged)
  Q_PROPERTY(int deviceMin READ deviceMin NOTIFY planChanged)
  Q_PROPERTY(int deviceMax READ deviceMax NOTIFY planChanged)
  // The user's plan is the chosen tier.
  Q_PROPERTY(bool current READ current NOTIFY planChanged)
  Q_PROPERTY(QString limitData READ limitData NOTIFY planChanged)
  Q_PROPERTY(QString limitDevices READ limitDevices NOTIFY planChanged)

  // The current plan card.
  Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY cardChanged)
  Q_PROPERTY(bool cardActive READ cardActive NOTIFY cardChanged)
  Q_PROPERTY(QString cardTraffic READ cardTraffic NOTIFY cardChanged)
  Q_PROPERTY(QString cardDevices READ cardDevices NOTIFY cardChanged)
  Q_PROPERTY(QString cardCost READ cardCost NOTIFY cardChanged)

  // The summary box; an absent line is "".
  Q_PROPERTY(QString configuration READ configuration NOTIFY summaryChanged)
  Q_PROPERTY(QString total READ total NOTIFY summaryChanged)
  Q_PROPERTY(QString dataFeeLabel READ dataFeeLabel NOTIFY summaryChanged)
  Q_PROPERTY(QString dataFeeValue READ dataFeeValue NOTIFY summaryChanged)
  Q_PROPERTY(QString deviceFeeLabel READ deviceFeeLabel NOTIFY summaryChanged)
  Q_PROPERTY(QString deviceFeeValue READ deviceFeeValue NOTIFY summaryChanged)
  Q_PROPERTY(QString perDay READ perDay NOTIFY summaryChanged)
  Q_PROPERTY(QString fullTotal READ fullTotal NOTIFY summaryChanged)
  Q_PROPERTY(QString discount READ discount NOTIFY summaryChanged)

 public:
  // Made by QML: uses the services published to its engine.
  explicit SubscriptionModel(QObject* parent = nullptr);
  SubscriptionModel(AuthService* auth, SettingsService* settings, QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

  int gb() const { return _gb; }
  int devices() const { return _devices; }
  int months() const { return _months; }
  void setGb(int gb);
  void setDevices(int devices);
  void setMonths(int months);

  QString planId() const { return _plan().id; }
  bool adjustable() const { return orvexPlanIsAdjustable(_plan()); }
  int planGb() const { return _plan().gb; }
  int dataMax() const { return 4 * _plan().gb; }
  int dataDivisions() const { return subscription::dataDivisions(_plan().gb, dataMax()); }
  int planDevices() const { return _plan().devices; }
  bool deviceAdjustable() const { return subscription::deviceRange(_plan()).adjustable; }
  int deviceMin() const { return subscription::deviceRange(_plan()).minimum; }
  int deviceMax() const { return subscription::deviceRange(_plan()).maximum; }
  bool current() const { return _current; }
  QString limitData() const { return _limits.data; }
  QString limitDevices() const { return _limits.devices; }

  QString cardTitle() const { return _card.title; }
  bool cardActive() const { return _card.active; }
  QString cardTraffic() const { return _card.traffic; }
  QString cardDevices() const { return _card.devices; }
  QString cardCost() const { return _card.cost; }

  QString configuration() const { return _summary.configuration; }
  QString total() const { return _summary.total; }
  QString dataFeeLabel() const { return _summary.dataFeeLabel.value_or(QString()); }
  QString dataFeeValue() const { return _summary.dataFeeValue.value_or(QString()); }
  QString deviceFeeLabel() const { return _summary.deviceFeeLabel.value_or(QString()); }
  QString deviceFeeValue() const { return _summary.deviceFeeValue.value_or(QString()); }
  QString perDay() const { return _summary.perDay; }
  QString fullTotal() const { return _summary.fullTotal.value_or(QString()); }
  QString discount() const { return _summary.discount.value_or(QString()); }

  // Once, when the route's parameter is known: the tier it names, else the user's plan, else Lite.
  Q_INVOKABLE void applyDefaults(const QString& routePlan);
  // A tier chosen: its data volume and device count come with it.
  Q_INVOKABLE void selectPlan(const QString& id);

 Q_SIGNALS:
  void gbChanged();
  void devicesChanged();
  void monthsChanged();
  void planChanged();
  void cardChanged();
  void summaryChanged();

 private:
  void _attach(AuthService* auth, SettingsService* settings);
  const OrvexPlan& _plan() const { return subscription::selectedPlan(_selectedId); }
  std::optional<AppUser> _user() const;
  void _reread();

  QPointer<AuthService> _auth;
  QPointer<SettingsService> _settings;
  bool _initialised = false;
  QString _selectedId;
  int _gb = 0;
  int _devices = 1;
  int _months = 1;
  bool _current = false;
  subscription::LimitLines _limits;
  subscription::PlanCard _card;
  subscription::Summary _summary;
};

}  // namespace orvex

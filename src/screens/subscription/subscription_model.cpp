/*
 * Holds the chosen tier, data, devices and months, and rebuilds the texts that depend on them when
 * a choice, the user or the settings change. The rebuilding happens in _reread, which calls the
 * subscription functions, compares the results with the stored ones and signals just the groups
 * that differ. The setters and selectPlan end in it, and so do the changed signals of both
 * services, connected in _attach.
 */
#include "screens/subscription/subscription_model.h"

#include "auth/auth_service.h"
#include "core/qml_registry.h"
#include "settings/settings_service.h"

namespace orvex {

namespace {

// A field added to the card has to be compared here too, or a change in it alone would raise no
// cardChanged.
bool sameCard(const subscription::PlanCard& a, const subscription::PlanCard& b) {
  return a.title == b.title && a.active == b.active && a.traffic == b.traffic && a.devices == b.devices &&
         a.cost == b.cost;
}

bool sameSummary(const subscription::Summary& a, const subscription::Summary& b) {
  return a.configuration == b.configuration && a.total == b.total && a.dataFeeLabel == b.dataFeeLabel &&
         a.dataFeeValue == b.dataFeeValue && a.deviceFeeLabel == b.deviceFeeLabel &&
         a.deviceFeeValue == b.deviceFeeValue && a.perDay == b.perDay && a.fullTotal == b.fullTotal &&
         a.discount == b.discount;
}

}  // namespace

SubscriptionModel::SubscriptionModel(QObject* parent) : SubscriptionModel(nullptr, nullptr, parent) {}

SubscriptionModel::SubscriptionModel(AuthService* auth, SettingsService* settings, QObject* parent) : QObject(parent) {
  _attach(auth, settings);
}

// QML calls this after construction and before it sets the properties. An object that already got
// its AuthService through the constructor skips the lookup, as attaching again would connect the
// signals twice.
void SubscriptionModel::classBegin() {
  if (const QmlServices* services = QmlServices::of(this); services && !_auth)
    _attach(services->service<AuthService>(), services->service<SettingsService>());
}

void SubscriptionModel::_attach(AuthService* auth, SettingsService* settings) {
  _auth = auth;
  _settings = settings;
  if (_auth) connect(_auth, &AuthService::changed, this, &SubscriptionModel::_reread);
  if (_settings) connect(_settings, &SettingsService::changed, this, &SubscriptionModel::_reread);
  _reread();
}

std::optional<AppUser> SubscriptionModel::_user() const {
  return _auth ? _auth->currentUser() : std::nullopt;
}

void SubscriptionModel::setGb(int gb) {
  if (gb == _gb) return;
  _gb = gb;
  Q_EMIT gbChanged();
  _reread();
}

void SubscriptionModel::setDevices(int devices) {
  if (devices == _devices) return;
  _devices = devices;
  Q_EMIT devicesChanged();
  _reread();
}

void SubscriptionModel::setMonths(int months) {
  if (months == _months) return;
  _months = months;
  Q_EMIT monthsChanged();
  _reread();
}

void SubscriptionModel::applyDefaults(const QString& routePlan) {
  // The flag keeps a later call from overwriting what the user has chosen since.
  if (_initialised) return;
  _initialised = true;
  selectPlan(
      subscription::initialPlanId(routePlan.isEmpty() ? std::nullopt : std::optional<QString>(routePlan), _user()));
}

void SubscriptionModel::selectPlan(const QString& id) {
  const bool planMoved = id != _selectedId;
  _selectedId = id;
  if (planMoved) Q_EMIT planChanged();
  setGb(_plan().gb);
  setDevices(_plan().devices);
  // The setters return early when the new tier has the same data and devices as before, so the
  // texts are rebuilt here for that case.
  _reread();
}

void SubscriptionModel::_reread() {
  const AppStrings strings(_settings ? _settings->appLanguage() : AppLanguage::en);
  const std::optional<AppUser> user = _user();
  const OrvexPlan& plan = _plan();
  const std::optional<QString> own = user ? planIdForName(user->planName) : std::nullopt;
  const bool current = own && *own == plan.id;
  const subscription::LimitLines limits = subscription::limitLines(plan, strings);
  const subscription::PlanCard card = subscription::planCard(user, _selectedId, strings);
  const subscription::Summary summary = subscription::summary(plan, _gb, _devices, _months, strings);

  // The comparisons come before the assignments, and the assignments before the signals, so a
  // handler reading these properties sees one consistent set of new values.
  const bool planMoved = current != _current || limits.data != _limits.data || limits.devices != _limits.devices;
  const bool cardMoved = !sameCard(card, _card);
  const bool summaryMoved = !sameSummary(summary, _summary);
  _current = current;
  _limits = limits;
  _card = card;
  _summary = summary;
  if (planMoved) Q_EMIT planChanged();
  if (cardMoved) Q_EMIT cardChanged();
  if (summaryMoved) Q_EMIT summaryChanged();
}

}  // namespace orvex

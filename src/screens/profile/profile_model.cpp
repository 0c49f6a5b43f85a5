/*
 * Keeps two QML objects in step with the services: one holds the account figures, the other tells
 * whether the typed word confirms a deletion. In both, _attach stores the service pointers and
 * connects their changed signals to _reread, which works the result out afresh through
 * orvex::profile, compares it with the stored one and signals only a difference. Objects made by
 * QML start without services and get them in classBegin.
 */
#include "screens/profile/profile_model.h"

#include "auth/auth_service.h"
#include "billing/subscription_service.h"
#include "core/qml_registry.h"
#include "settings/settings_service.h"

namespace orvex {

namespace {

AppStrings stringsOf(const SettingsService* settings) {
  return AppStrings(settings ? settings->appLanguage() : AppLanguage::en);
}

}  // namespace

ProfileModel::ProfileModel(QObject* parent) : ProfileModel(nullptr, nullptr, nullptr, parent) {}

ProfileModel::ProfileModel(AuthService* auth, SubscriptionService* subscription, SettingsService* settings,
                           QObject* parent)
    : QObject(parent) {
  _attach(auth, subscription, settings);
}

// QML ties the object to its engine only after the constructor, so the services are looked up
// here. An object that already has its auth service skips this, as a second _attach would connect
// the signals twice.
void ProfileModel::classBegin() {
  if (const QmlServices* services = QmlServices::of(this); services && !_auth)
    _attach(services->service<AuthService>(), services->service<SubscriptionService>(),
            services->service<SettingsService>());
}

void ProfileModel::_attach(AuthService* auth, SubscriptionService* subscription, SettingsService* settings) {
  _auth = auth;
  _subscription = subscription;
  _settings = settings;
  if (_auth) connect(_auth, &AuthService::changed, this, &ProfileModel::_reread);
  if (_subscription) connect(_subscription, &SubscriptionService::changed, this, &ProfileModel::_reread);
  if (_settings) connect(_settings, &SettingsService::changed, this, &ProfileModel::_reread);
  _reread();
}

void ProfileModel::_reread() {
  const profile::AccountFacts facts = profile::accountFacts(
      _auth ? _auth->currentUser() : std::nullopt, _subscription && _subscription->autoRenew(), stringsOf(_settings));
  // Must be worked out before the overwrite below; afterwards both sides would be equal and the
  // signal would never fire.
  const bool same = facts.title == _facts.title && facts.active == _facts.active && facts.planName == _facts.planName &&
                    facts.daysLeft == _facts.daysLeft && facts.traffic == _facts.traffic &&
                    facts.devices == _facts.devices && facts.autoRenew == _facts.autoRenew;
  _facts = facts;
  if (!same) Q_EMIT factsChanged();
}

DeleteWordCheck::DeleteWordCheck(QObject* parent) : DeleteWordCheck(nullptr, parent) {}

DeleteWordCheck::DeleteWordCheck(SettingsService* settings, QObject* parent) : QObject(parent) {
  _attach(settings);
}

void DeleteWordCheck::classBegin() {
  if (const QmlServices* services = QmlServices::of(this); services && !_settings)
    _attach(services->service<SettingsService>());
}

void DeleteWordCheck::_attach(SettingsService* settings) {
  _settings = settings;
  if (_settings) connect(_settings, &SettingsService::changed, this, &DeleteWordCheck::_reread);
  _reread();
}

void DeleteWordCheck::setTyped(const QString& typed) {
  if (typed == _typed) return;
  _typed = typed;
  // Sent before _reread, so a handler of typedChanged still reads the matches of the previous
  // text.
  Q_EMIT typedChanged();
  _reread();
}

// Also runs when the settings change, so a language switch can end a match with the typed text
// untouched.
void DeleteWordCheck::_reread() {
  const bool matches = profile::deleteWordMatches(_typed, stringsOf(_settings));
  if (matches == _matches) return;
  _matches = matches;
  Q_EMIT matchesChanged();
}

}  // namespace orvex

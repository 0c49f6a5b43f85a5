/*
 * Keeps a snapshot of the plan card and tells QML which part of it moved. Each change signal of
 * the auth, subscription and settings services runs _reread, which gathers the user, the figures
 * and the language, hands them to the home rules and compares the result with the stored snapshot.
 * The VPN service is not listened to; it serves just the restoring of the server choice.
 * manageRows works on demand instead: it reads figures, user and clock afresh but reuses the plan
 * slide of the last _reread.
 */
#include "screens/home/home_model.h"

#include "auth/auth_service.h"
#include "billing/orvex_plan.h"
#include "billing/subscription_service.h"
#include "core/qml_registry.h"
#include "settings/settings_service.h"
#include "vpn/vpn_server.h"
#include "vpn/vpn_service.h"

namespace orvex {

namespace {

// Compares the card field by field to decide whether cardChanged is due. A field added to
// StatusCard or Usage has to be added here as well, or a change in it alone would reach no
// binding.
bool sameCard(const home::StatusCard& a, const home::StatusCard& b) {
  return a.active == b.active && a.pillKey == b.pillKey && a.pillColor == b.pillColor && a.captionKey == b.captionKey &&
         a.devices == b.devices && a.renewal == b.renewal && a.daysLeft == b.daysLeft &&
         a.usage.usedGb == b.usage.usedGb && a.usage.limitGb == b.usage.limitGb &&
         a.usage.fraction == b.usage.fraction && a.usage.percent == b.usage.percent;
}

}  // namespace

HomeModel::HomeModel(QObject* parent) : HomeModel(nullptr, nullptr, nullptr, nullptr, parent) {}

HomeModel::HomeModel(AuthService* auth, SubscriptionService* subscription, SettingsService* settings, VpnService* vpn,
                     QObject* parent)
    : QObject(parent) {
  _attach(auth, subscription, settings, vpn);
}

// QML calls this after construction and before it sets properties. The constructor QML uses has
// attached null services, so the real ones arrive here; the _auth test keeps a service given to
// the constructor and avoids connecting it twice.
void HomeModel::classBegin() {
  if (const QmlServices* services = QmlServices::of(this); services && !_auth)
    _attach(services->service<AuthService>(), services->service<SubscriptionService>(),
            services->service<SettingsService>(), services->service<VpnService>());
}

void HomeModel::_attach(AuthService* auth, SubscriptionService* subscription, SettingsService* settings,
                        VpnService* vpn) {
  _auth = auth;
  _subscription = subscription;
  _settings = settings;
  _vpn = vpn;
  if (_auth) connect(_auth, &AuthService::changed, this, &HomeModel::_reread);
  if (_subscription) connect(_subscription, &SubscriptionService::changed, this, &HomeModel::_reread);
  if (_settings) connect(_settings, &SettingsService::changed, this, &HomeModel::_reread);
  // Runs even with no services, so that the properties hold a signed-out user's card from the
  // start.
  _reread();
}

void HomeModel::setClock(std::function<QDateTime()> clock) {
  _clock = std::move(clock);
  _reread();
}

std::optional<AppUser> HomeModel::_user() const {
  return _auth ? _auth->currentUser() : std::nullopt;
}

home::SubscriptionFigures HomeModel::_figures() const {
  home::SubscriptionFigures figures;
  // Without the service the optional figures stay absent, auto-renewal is off and the balance is
  // 0.
  if (!_subscription) return figures;
  figures.planName = _subscription->planName();
  figures.daysLeft = _subscription->daysLeft();
  figures.trafficUsedGb = _subscription->trafficUsedGb();
  figures.trafficLimitGb = _subscription->trafficLimitGb();
  figures.devicesUsed = _subscription->devicesUsed();
  figures.devicesLimit = _subscription->devicesLimit();
  figures.dailyPriceRub = _subscription->dailyPriceRub();
  figures.expiresAt = _subscription->expiresAt();
  figures.autoRenew = _subscription->autoRenew();
  figures.balanceRub = _subscription->balanceRub();
  return figures;
}

AppStrings HomeModel::_strings() const {
  return AppStrings(_settings ? _settings->appLanguage() : AppLanguage::en);
}

void HomeModel::_reread() {
  const std::optional<AppUser> user = _user();
  // The catalogue plan the user's plan name maps to, when it maps to one.
  std::optional<QString> catalogueId, catalogueName;
  if (user && user->planName && !user->planName->isEmpty()) {
    if (const auto id = planIdForName(user->planName))
      if (const OrvexPlan* plan = orvexPlanById(*id)) {
        catalogueId = plan->id;
        catalogueName = plan->name;
      }
  }
  const home::PlanSlide slide = home::slideFor(catalogueId, catalogueName, user, _strings());
  const home::StatusCard card = home::statusCard(slide, _figures(), user, _now());
  const bool active = user && user->isActive;

  // Compare first, store next, signal last: a handler of any of the three signals then reads the
  // complete new snapshot. For the plan just the title is compared, since planTitle is the one
  // property planChanged covers.
  const bool planMoved = slide.title != _slide.title;
  const bool cardMoved = !sameCard(card, _card);
  const bool userMoved = active != _active;
  _slide = slide;
  _card = card;
  _active = active;
  if (userMoved) Q_EMIT userChanged();
  if (planMoved) Q_EMIT planChanged();
  if (cardMoved) Q_EMIT cardChanged();
}

QVariantMap HomeModel::manageRows() const {
  const home::ManageRows rows = home::manageRows(_slide, _figures(), _user(), _strings(), _now());
  return {{QStringLiteral("plan"), rows.plan},
          {QStringLiteral("daysLeft"), rows.daysLeft},
          {QStringLiteral("traffic"), rows.traffic},
          {QStringLiteral("devices"), rows.devices},
          {QStringLiteral("renewal"), rows.renewal},
          {QStringLiteral("expiry"), rows.expiry},
          {QStringLiteral("showBalanceCover"), rows.balanceCover.has_value()},
          {QStringLiteral("balanceCover"), rows.balanceCover.value_or(QString())},
          {QStringLiteral("primaryKey"), rows.primaryKey},
          {QStringLiteral("subscriptionPath"), rows.subscriptionPath}};
}

void HomeModel::restoreServerSelection() {
  if (!_vpn || !_settings) return;
  QStringList tags;
  for (const VpnServer& server : orderedServers()) tags << server.tag;
  const auto target = home::restoreSelectionTarget(_settings->selectedServerTag(), _vpn->selectedServer().tag, tags);
  // Without a target the present selection is left alone.
  if (target) _vpn->selectServerByTag(*target);
}

}  // namespace orvex

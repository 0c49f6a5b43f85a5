/*
 * Turns account data into the texts the profile screen shows, in the language of the AppStrings
 * handed in. The rules sit in free functions that keep no state. ProfileLogic offers two of them
 * to QML: it converts the user map and the language code to typed values, then calls the free
 * function of the same name.
 */
#include "screens/profile/profile_logic.h"

#include "api/api_exception.h"
#include "core/qml_registry.h"
#include "screens/home/home_logic.h"
#include "settings/settings_service.h"

namespace orvex::profile {

AccountFacts accountFacts(const std::optional<AppUser>& user, bool autoRenew, const AppStrings& strings) {
  AccountFacts facts;
  facts.title = user ? user->displayName : QStringLiteral("Orvex user");
  facts.active = user && user->isActive;
  // No user, no plan name and an empty plan name all end in home::kNoValue. The tests must stay in
  // this order, since each guards the dereference after it.
  facts.planName = user && user->planName && !user->planName->isEmpty() ? *user->planName : home::kNoValue;
  const int daysLeft = user ? user->daysLeft : 0;
  const int usedGb = user ? user->trafficUsedGb : 0;
  const int limitGb = user ? user->trafficLimitGb : 0;
  const int devicesUsed = user ? user->devicesUsed : 0;
  const int devicesLimit = user ? user->devicesLimit : 0;
  facts.daysLeft = QString::number(daysLeft);
  // Each arg() fills the lowest marker left: 12 used and 100 allowed give "12 / 100" and then the
  // unit.
  facts.traffic = QStringLiteral("%1 / %2 %3").arg(usedGb).arg(limitGb).arg(strings[QStringLiteral("sub.gb")]);
  facts.devices = QStringLiteral("%1 %2 %3").arg(devicesUsed).arg(strings[QStringLiteral("sub.of")]).arg(devicesLimit);
  facts.autoRenew = strings[autoRenew ? QStringLiteral("profile.on") : QStringLiteral("profile.off")];
  return facts;
}

bool deleteWordMatches(const QString& typed, const AppStrings& strings) {
  const QString word = strings[QStringLiteral("profile.delete.word")].toUpper();
  // An empty word matches nothing; without that test a blank field would confirm the deletion.
  return !word.isEmpty() && typed.trimmed().toUpper() == word;
}

QString emailLinkErrorText(const ApiException& failure, const AppStrings& strings) {
  if (failure.statusCode() == 409) return strings[QStringLiteral("profile.email.taken")];
  if (failure.statusCode() == 401) return strings[QStringLiteral("profile.email.wrongCode")];
  return failure.message();
}

}  // namespace orvex::profile

namespace orvex {

ProfileLogic* ProfileLogic::create(QQmlEngine* engine, QJSEngine*) {
  // Without published services, or without a VersionLine among them, the object is still made,
  // with an empty text.
  const QmlServices* services = QmlServices::of(engine);
  const VersionLine* line = services ? services->value<VersionLine>() : nullptr;
  return new ProfileLogic(line ? line->text : QString());
}

QVariantMap ProfileLogic::accountFacts(const QVariantMap& user, bool autoRenew, const QString& language) const {
  const profile::AccountFacts facts =
      profile::accountFacts(home::userFromMap(user), autoRenew, AppStrings(appLanguageFromCode(language)));
  return {{QStringLiteral("title"), facts.title},       {QStringLiteral("active"), facts.active},
          {QStringLiteral("planName"), facts.planName}, {QStringLiteral("daysLeft"), facts.daysLeft},
          {QStringLiteral("traffic"), facts.traffic},   {QStringLiteral("devices"), facts.devices},
          {QStringLiteral("autoRenew"), facts.autoRenew}};
}

bool ProfileLogic::deleteWordMatches(const QString& typed, const QString& language) const {
  return profile::deleteWordMatches(typed, AppStrings(appLanguageFromCode(language)));
}

}  // namespace orvex

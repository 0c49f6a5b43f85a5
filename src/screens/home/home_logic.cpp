/*
 * Computes the texts, colours and figures of the home screen from the connection state, the
 * signed-in user and the subscription. The functions in orvex::home work on typed values and take
 * the current time as an argument, so the same input gives the same result for a given time zone.
 * HomeLogic is a thin layer for QML over them: it parses variant maps into records, calls the
 * function of the same name and packs the result into a map again. Absent values travel as empty
 * optionals, so that a real zero is not mistaken for a missing figure.
 */
#include "screens/home/home_logic.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "settings/settings_service.h"

namespace orvex::home {

namespace {

// Pads but does not cut: 7 becomes "07" and 123 stays "123".
QString twoDigits(qint64 value) {
  return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

QColor whiteAt(double opacity) {
  return QColor::fromRgbF(1, 1, 1, float(opacity));
}

// Tests for presence, not for value, so a preferred 0 wins over a fallback of 50.
template <typename T>
std::optional<T> firstOf(const std::optional<T>& preferred, const std::optional<T>& fallback) {
  return preferred ? preferred : fallback;
}

// Lifts a plain field of the user into an optional, so that it can serve as a fallback in firstOf;
// it is empty just when there is no user.
std::optional<int> userField(const std::optional<AppUser>& user, int AppUser::*field) {
  if (!user) return std::nullopt;
  return (*user).*field;
}

// A plan name the backend sends empty is shown as if it were absent.
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

// Part seconds are dropped and negative times count as zero. The hours do not wrap into days: 3725
// seconds give "01:02:05", and 100 hours give "100:00:00".
QString formatSessionTime(std::chrono::milliseconds elapsed) {
  const qint64 s = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
  return twoDigits(s / 3600) + QLatin1Char(':') + twoDigits((s % 3600) / 60) + QLatin1Char(':') + twoDigits(s % 60);
}

// The order of the checks is the priority: a server switch hides everything else, and a reconnect
// hides the plain state unless the connection already stands. The switch label passes the target's
// name as its argument.
StatusLabel statusLabel(VpnConnectionState state, const std::optional<QString>& switchingTo, bool reconnecting) {
  if (switchingTo) return {QStringLiteral("home.switching"), {*switchingTo}, QColor::fromRgba(kBrandRed)};
  if (reconnecting && state != VpnConnectionState::connected)
    return {QStringLiteral("home.reconnecting"), {}, QColor::fromRgba(kBrandRed)};
  switch (state) {
    case VpnConnectionState::connecting: return {QStringLiteral("home.connecting"), {}, whiteAt(0.6)};
    case VpnConnectionState::connected:
      return {QStringLiteral("home.connected"), {}, QColor::fromRgba(kConnectedGreen)};
    case VpnConnectionState::disconnecting: return {QStringLiteral("home.disconnecting"), {}, whiteAt(0.6)};
    case VpnConnectionState::disconnected: break;
  }
  return {QStringLiteral("home.disconnected"), {}, whiteAt(0.45)};
}

// During a reconnect a tap also counts while connecting, which is otherwise refused. A connection
// being taken down does not accept taps in either case.
bool planetTappable(VpnConnectionState state, bool reconnecting) {
  if (reconnecting && state != VpnConnectionState::disconnecting) return true;
  return state == VpnConnectionState::disconnected || state == VpnConnectionState::connected;
}

QString Usage::text() const {
  return QString::number(usedGb) + QStringLiteral(" / ") + QString::number(limitGb) + QStringLiteral(" GB");
}

QString Usage::percentText() const {
  return QString::number(percent) + QLatin1Char('%');
}

// Used and limit are chosen independently, the subscription's figure first, then the user's, then
// 0, so the two may come from different sources.
Usage usage(const SubscriptionFigures& subscription, const std::optional<AppUser>& user) {
  Usage result;
  result.usedGb = firstOf(subscription.trafficUsedGb, userField(user, &AppUser::trafficUsedGb)).value_or(0);
  result.limitGb = firstOf(subscription.trafficLimitGb, userField(user, &AppUser::trafficLimitGb)).value_or(0);
  // Keeps a zero or negative limit out of the division; the fraction then stays at its initial
  // value.
  if (result.limitGb >= 1) {
    // Traffic over the limit stops at a full bar: 150 of 100 GB gives 1.0 and so 100 percent,
    // while 1 of 3 GB rounds to 33.
    result.fraction = std::clamp(double(result.usedGb) / double(result.limitGb), 0.0, 1.0);
  }
  result.percent = int(std::round(result.fraction * 100.0));
  return result;
}

// Less than one day left shows the no-value mark instead of a date. The month names are fixed
// English ones, whatever the interface language.
QString renewalLabel(int daysLeft, const QDateTime& now) {
  if (daysLeft < 1) return kNoValue;
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Converted to local time first, so the days are counted on the user's calendar. Five days from
  // 29 January give "3 Feb".
  const QDate day = now.toLocalTime().addDays(daysLeft).date();
  return QString::number(day.day()) + QLatin1Char(' ') + QLatin1String(kMonths[day.month() - 1]);
}

// The day is the one in local time, so a moment near midnight UTC can show a neighbouring date. 7
// March 2025 reads "07.03.2025".
QString expiryLabel(const std::optional<QDateTime>& expiresAt) {
  if (!expiresAt || !expiresAt->isValid()) return kNoValue;
  const QDate day = expiresAt->toLocalTime().date();
  return twoDigits(day.day()) + QLatin1Char('.') + twoDigits(day.month()) + QLatin1Char('.') +
         QString::number(day.year());
}

std::optional<int> liveDaysCovered(int balanceRub, std::optional<int> dailyPriceRub) {
  // A missing price, or one below 1, yields no answer rather than a division by zero.
  if (!dailyPriceRub || *dailyPriceRub < 1) return std::nullopt;
  // Whole days only: a balance of 100 at 30 a day covers 3, and a balance of 20 covers 0, which is
  // still an answer and not an absent one.
  return balanceRub / *dailyPriceRub;
}

// Without automatic renewal the balance is not being spent on days, so there is no figure and
// manageRows leaves its cover text unset.
std::optional<int> balanceCoverDays(bool autoRenew, int balanceRub, std::optional<int> dailyPriceRub) {
  if (!autoRenew) return std::nullopt;
  return liveDaysCovered(balanceRub, dailyPriceRub);
}

QString balanceCoverText(int days, const AppStrings& strings) {
  return QLatin1Char('~') + QString::number(days) + QLatin1Char(' ') + strings[QStringLiteral("home.manage.daysUnit")];
}

// Picks the plan's name in order: the catalogue's, the user's own, then the "no plan" text. The
// strings are needed for that last case alone.
PlanSlide slideFor(const std::optional<QString>& catalogueId, const std::optional<QString>& catalogueName,
                   const std::optional<AppUser>& user, const AppStrings& strings) {
  PlanSlide slide;
  const bool inCatalogue = catalogueId && !catalogueId->isEmpty();
  slide.planId = inCatalogue ? *catalogueId : QStringLiteral("premium");
  QString title;
  // A catalogue name counts just together with a catalogue id; without the id the plan is
  // "premium" and the title comes from the user or the fallback text.
  if (inCatalogue && catalogueName && !catalogueName->isEmpty()) {
    title = *catalogueName;
  } else if (auto name = nonEmpty(user ? user->planName : std::nullopt)) {
    title = *name;
  } else {
    title = strings[QStringLiteral("account.noPlan")];
  }
  slide.title = title.toUpper();
  slide.daysLeft = user ? user->daysLeft : 0;
  return slide;
}

// Devices, renewal and the active mark come from the user alone, the days from the slide, and the
// traffic from the subscription with the user as fallback. With no user the card is inactive and
// shows "0/0" devices.
StatusCard statusCard(const PlanSlide& slide, const SubscriptionFigures& subscription,
                      const std::optional<AppUser>& user, const QDateTime& now) {
  StatusCard card;
  card.active = user && user->isActive;
  card.pillKey = card.active ? QStringLiteral("profile.active") : QStringLiteral("profile.inactive");
  card.pillColor = QColor::fromRgba(card.active ? kConnectedGreen : kBrandRed);
  card.captionKey = card.active ? QStringLiteral("home.planActive") : QStringLiteral("home.planInactive");
  card.devices =
      QString::number(user ? user->devicesUsed : 0) + QLatin1Char('/') + QString::number(user ? user->devicesLimit : 0);
  card.renewal = renewalLabel(user ? user->daysLeft : 0, now);
  card.daysLeft = QString::number(slide.daysLeft);
  card.usage = usage(subscription, user);
  return card;
}

ManageRows manageRows(const PlanSlide& slide, const SubscriptionFigures& subscription,
                      const std::optional<AppUser>& user, const AppStrings& strings, const QDateTime& now) {
  ManageRows rows;
  // Empty names are filtered out on both sides first; otherwise an empty subscription name would
  // count as present and hide the user's plan name.
  rows.plan =
      firstOf(nonEmpty(subscription.planName), nonEmpty(user ? user->planName : std::nullopt)).value_or(kNoValue);
  rows.daysLeft = QString::number(subscription.daysLeft.value_or(slide.daysLeft));
  rows.traffic = usage(subscription, user).text();
  const int devicesUsed = firstOf(subscription.devicesUsed, userField(user, &AppUser::devicesUsed)).value_or(0);
  const int devicesLimit = firstOf(subscription.devicesLimit, userField(user, &AppUser::devicesLimit)).value_or(0);
  rows.devices = QString::number(devicesUsed) + QStringLiteral(" / ") + QString::number(devicesLimit);
  // Renewal is reckoned from the user's remaining days, while the expiry below is the
  // subscription's own date, so one can be missing while the other is shown.
  rows.renewal = renewalLabel(user ? user->daysLeft : 0, now);
  rows.expiry = expiryLabel(subscription.expiresAt);
  if (auto days = balanceCoverDays(subscription.autoRenew, subscription.balanceRub, subscription.dailyPriceRub)) {
    rows.balanceCover = balanceCoverText(*days, strings);
  }
  const bool active = user && user->isActive;
  rows.primaryKey = active ? QStringLiteral("home.renewPlan") : QStringLiteral("home.getPlan");
  rows.subscriptionPath = QStringLiteral("/subscription?plan=") + slide.planId;
  return rows;
}

// An empty result means the selection is left as it is: nothing was saved, the saved server is
// already selected, or it is no longer in the catalogue. With "b" saved, "a" selected and both
// listed, the answer is "b".
std::optional<QString> restoreSelectionTarget(const std::optional<QString>& savedTag, const QString& selectedServerTag,
                                              const QStringList& catalogueTags) {
  if (!savedTag) return std::nullopt;
  if (*savedTag == selectedServerTag) return std::nullopt;
  if (!catalogueTags.contains(*savedTag)) return std::nullopt;
  return savedTag;
}

// Reads the number as a double, because values from QML may carry a fraction or exceed an int.
// Null, non-numeric text, NaN and infinities count as absent.
std::optional<int> optionalInt(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  bool ok = false;
  const double number = value.toDouble(&ok);
  if (!ok || !std::isfinite(number)) return std::nullopt;
  // Cuts towards zero and clamps before the cast, since converting an out-of-range double to int
  // is undefined. So 12.9 gives 12, -1.5 gives -1 and 1e12 gives the largest int.
  return int(
      std::clamp(std::trunc(number), double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// An empty string is still a present value here; where that matters, the plan name code checks for
// emptiness itself.
std::optional<QString> optionalText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  return value.toString();
}

std::optional<QDateTime> optionalDateTime(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  // Text is parsed as an ISO date, with or without milliseconds; other kinds of value go through
  // the variant's own conversion. What does not parse counts as absent, and expiryLabel then shows
  // the no-value mark.
  QDateTime moment = value.metaType().id() == QMetaType::QString
                         ? QDateTime::fromString(value.toString(), Qt::ISODateWithMs)
                         : value.toDateTime();
  if (!moment.isValid()) return std::nullopt;
  return moment;
}

std::optional<AppUser> userFromMap(const QVariantMap& map) {
  // An empty map stands for nobody signed in, which the functions above treat differently from a
  // user whose figures are zero.
  if (map.isEmpty()) return std::nullopt;
  AppUser user;
  user.displayName = map.value(QStringLiteral("displayName")).toString();
  user.email = optionalText(map.value(QStringLiteral("email")));
  user.isActive = map.value(QStringLiteral("isActive")).toBool();
  user.planName = optionalText(map.value(QStringLiteral("planName")));
  // A missing or unreadable number keeps the default that AppUser gives the field, which is why
  // the field itself is passed as the fallback.
  const auto intField = [&map](const char* key, int fallback) {
    return optionalInt(map.value(QLatin1String(key))).value_or(fallback);
  };
  user.daysLeft = intField("daysLeft", user.daysLeft);
  user.trafficUsedGb = intField("trafficUsedGb", user.trafficUsedGb);
  user.trafficLimitGb = intField("trafficLimitGb", user.trafficLimitGb);
  user.devicesUsed = intField("devicesUsed", user.devicesUsed);
  user.devicesLimit = intField("devicesLimit", user.devicesLimit);
  user.referralCode = optionalText(map.value(QStringLiteral("referralCode")));
  return user;
}

// Most figures stay optional, so that a missing one can still fall back to the user's in usage and
// manageRows. The balance has no such fallback and becomes 0 at once.
SubscriptionFigures subscriptionFromMap(const QVariantMap& map) {
  SubscriptionFigures figures;
  figures.planName = optionalText(map.value(QStringLiteral("planName")));
  figures.daysLeft = optionalInt(map.value(QStringLiteral("daysLeft")));
  figures.trafficUsedGb = optionalInt(map.value(QStringLiteral("trafficUsedGb")));
  figures.trafficLimitGb = optionalInt(map.value(QStringLiteral("trafficLimitGb")));
  figures.devicesUsed = optionalInt(map.value(QStringLiteral("devicesUsed")));
  figures.devicesLimit = optionalInt(map.value(QStringLiteral("devicesLimit")));
  figures.dailyPriceRub = optionalInt(map.value(QStringLiteral("dailyPriceRub")));
  figures.expiresAt = optionalDateTime(map.value(QStringLiteral("expiresAt")));
  figures.autoRenew = map.value(QStringLiteral("autoRenew")).toBool();
  figures.balanceRub = optionalInt(map.value(QStringLiteral("balanceRub"))).value_or(0);
  return figures;
}

}  // namespace orvex::home

namespace orvex {

namespace {

VpnConnectionState stateFromIndex(int state) {
  // The check spans disconnected to disconnecting, so those must remain the first and last states
  // of the enumeration. A number outside them reads as disconnected.
  if (state < int(VpnConnectionState::disconnected) || state > int(VpnConnectionState::disconnecting)) {
    return VpnConnectionState::disconnected;
  }
  return VpnConnectionState(state);
}

QVariantMap usageMap(const home::Usage& usage) {
  return {{QStringLiteral("usedGb"), usage.usedGb},     {QStringLiteral("limitGb"), usage.limitGb},
          {QStringLiteral("fraction"), usage.fraction}, {QStringLiteral("percent"), usage.percent},
          {QStringLiteral("text"), usage.text()},       {QStringLiteral("percentText"), usage.percentText()}};
}

// Reads back the map made by planSlide. A missing plan id becomes "premium", the same default that
// slideFor uses.
home::PlanSlide slideFromMap(const QVariantMap& map) {
  home::PlanSlide slide;
  slide.planId = map.value(QStringLiteral("planId"), QStringLiteral("premium")).toString();
  slide.title = map.value(QStringLiteral("title")).toString();
  slide.daysLeft = home::optionalInt(map.value(QStringLiteral("daysLeft"))).value_or(0);
  return slide;
}

}  // namespace

QString HomeLogic::sessionTime(double elapsedSeconds) const {
  // NaN would pass through the clamp below unchanged, and converting it to an integer is
  // undefined. Infinity is also reset to 0 here rather than held at the upper bound.
  if (!std::isfinite(elapsedSeconds)) elapsedSeconds = 0;
  // The upper bound lies below 2^53, so it is exact as a double and fits the integer. 1.5 seconds
  // become 1500 ms and show as "00:00:01".
  const double ms = std::clamp(elapsedSeconds * 1000.0, 0.0, 9.0e15);
  return home::formatSessionTime(std::chrono::milliseconds(qint64(ms)));
}

// The separate flag tells "no switch" from a switch to a server with an empty name, which a plain
// string could not do.
QVariantMap HomeLogic::statusLabel(int state, bool switching, const QString& switchingTo, bool reconnecting) const {
  const home::StatusLabel label = home::statusLabel(
      stateFromIndex(state), switching ? std::optional<QString>(switchingTo) : std::nullopt, reconnecting);
  return {
      {QStringLiteral("key"), label.key}, {QStringLiteral("args"), label.args}, {QStringLiteral("color"), label.color}};
}

bool HomeLogic::planetTappable(int state, bool reconnecting) const {
  return home::planetTappable(stateFromIndex(state), reconnecting);
}

QVariantMap HomeLogic::usage(const QVariantMap& subscription, const QVariantMap& user) const {
  return usageMap(home::usage(home::subscriptionFromMap(subscription), home::userFromMap(user)));
}

QString HomeLogic::renewalLabel(const QVariantMap& user) const {
  const auto parsed = home::userFromMap(user);
  return home::renewalLabel(parsed ? parsed->daysLeft : 0, _now());
}

QString HomeLogic::expiryLabel(const QVariant& expiresAt) const {
  return home::expiryLabel(home::optionalDateTime(expiresAt));
}

// The catalogue's id and name arrive as variants so that null or undefined from QML can mean that
// there is none.
QVariantMap HomeLogic::planSlide(const QVariant& catalogueId, const QVariant& catalogueName, const QVariantMap& user,
                                 const QString& language) const {
  const home::PlanSlide slide = home::slideFor(home::optionalText(catalogueId), home::optionalText(catalogueName),
                                               home::userFromMap(user), AppStrings(appLanguageFromCode(language)));
  return {{QStringLiteral("id"), slide.id},
          {QStringLiteral("planId"), slide.planId},
          {QStringLiteral("title"), slide.title},
          {QStringLiteral("daysLeft"), slide.daysLeft}};
}

QVariantMap HomeLogic::statusCard(const QVariantMap& slide, const QVariantMap& subscription,
                                  const QVariantMap& user) const {
  const home::StatusCard card =
      home::statusCard(slideFromMap(slide), home::subscriptionFromMap(subscription), home::userFromMap(user), _now());
  return {{QStringLiteral("active"), card.active},       {QStringLiteral("pillKey"), card.pillKey},
          {QStringLiteral("pillColor"), card.pillColor}, {QStringLiteral("captionKey"), card.captionKey},
          {QStringLiteral("devices"), card.devices},     {QStringLiteral("renewal"), card.renewal},
          {QStringLiteral("daysLeft"), card.daysLeft},   {QStringLiteral("usage"), usageMap(card.usage)}};
}

// QML gets a flag and a text in place of the optional cover: showBalanceCover says whether the row
// applies, and the text is empty when it does not.
QVariantMap HomeLogic::manageRows(const QVariantMap& slide, const QVariantMap& subscription, const QVariantMap& user,
                                  const QString& language) const {
  const home::ManageRows rows =
      home::manageRows(slideFromMap(slide), home::subscriptionFromMap(subscription), home::userFromMap(user),
                       AppStrings(appLanguageFromCode(language)), _now());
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

// An empty string tells QML that there is nothing to restore. hasSavedTag keeps an absent tag
// apart from one that was saved empty.
QString HomeLogic::restoreSelectionTarget(bool hasSavedTag, const QString& savedTag, const QString& selectedServerTag,
                                          const QStringList& catalogueTags) const {
  return home::restoreSelectionTarget(hasSavedTag ? std::optional<QString>(savedTag) : std::nullopt, selectedServerTag,
                                      catalogueTags)
      .value_or(QString());
}

}  // namespace orvex

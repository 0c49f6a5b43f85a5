#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

#include "api/wire_records.h"
#include "l10n/app_strings.h"
#include "vpn/vpn_service_interface.h"

class QQmlEngine;
class QJSEngine;

// The rules of the home screen and its manage sheet, over plain values so that the QML can bind
// the services' properties into them.
namespace orvex::home {

inline constexpr QRgb kConnectedGreen = 0xFF22C55E;
inline constexpr QRgb kBrandRed = 0xFFFF1A1A;
inline const QString kNoValue = QStringLiteral("\u2014");

// hh:mm:ss with unlimited hours; fractions of a second are dropped, a negative time reads 00:00:00.
QString formatSessionTime(std::chrono::milliseconds elapsed);

struct StatusLabel {
  QString key;
  QVariantList args;
  QColor color;
};
// The label under the planet; a running server change overrides every state, and the retries
// after a drop override the states their attempts pass through.
StatusLabel statusLabel(VpnConnectionState state, const std::optional<QString>& switchingTo, bool reconnecting = false);

// The planet reacts to taps only in the two settled states, and while the client reconnects (a tap
// then ends the retries, the attempt under way included).
bool planetTappable(VpnConnectionState state, bool reconnecting = false);

// The subscription service's plan figures; each is absent until a refresh reported it.
struct SubscriptionFigures {
  std::optional<QString> planName;
  std::optional<int> daysLeft;
  std::optional<int> trafficUsedGb;
  std::optional<int> trafficLimitGb;
  std::optional<int> devicesUsed;
  std::optional<int> devicesLimit;
  std::optional<int> dailyPriceRub;
  std::optional<QDateTime> expiresAt;
  bool autoRenew = false;
  int balanceRub = 0;
};

struct Usage {
  int usedGb = 0;
  int limitGb = 0;
  double fraction = 0;  // 0 … 1, the filled part of the bar
  int percent = 0;
  QString text() const;         // "30 / 100 GB"
  QString percentText() const;  // "30%"
};
// The subscription service's figures win; the signed-in user's stand in for absent ones.
Usage usage(const SubscriptionFigures& subscription, const std::optional<AppUser>& user);

// Renewal day: `daysLeft` whole days from `now`, as "7 Mar" (English months in both languages);
// "—" when fewer than one day is left.
QString renewalLabel(int daysLeft, const QDateTime& now);
// The expiry moment in local time as "07.03.2026"; "—" when unknown.
QString expiryLabel(const std::optional<QDateTime>& expiresAt);

// Whole days the balance pays for at the daily price; none without a daily price of at least 1.
std::optional<int> liveDaysCovered(int balanceRub, std::optional<int> dailyPriceRub);
// The manage sheet's balance-cover row: its day count when the row is shown, otherwise none.
std::optional<int> balanceCoverDays(bool autoRenew, int balanceRub, std::optional<int> dailyPriceRub);
QString balanceCoverText(int days, const AppStrings& strings);  // "~208 days"

// The plan summary of the card. `catalogueId` and `catalogueName` are the catalogue plan that the
// user's plan name maps to, when it maps to one.
struct PlanSlide {
  QString id = QStringLiteral("current");
  QString planId;
  QString title;
  int daysLeft = 0;
};
PlanSlide slideFor(const std::optional<QString>& catalogueId, const std::optional<QString>& catalogueName,
                   const std::optional<AppUser>& user, const AppStrings& strings);

// The card's three tiles and its status texts.
struct StatusCard {
  bool active = false;
  QString pillKey;  // profile.active / profile.inactive
  QColor pillColor;
  QString captionKey;  // home.planActive / home.planInactive
  QString devices;     // "1/5"
  QString renewal;
  QString daysLeft;
  Usage usage;
};
StatusCard statusCard(const PlanSlide& slide, const SubscriptionFigures& subscription,
                      const std::optional<AppUser>& user, const QDateTime& now);

// The manage sheet's figures, taken once when it opens.
struct ManageRows {
  QString plan;
  QString daysLeft;
  QString traffic;
  QString devices;
  QString renewal;
  QString expiry;
  std::optional<QString> balanceCover;  // present exactly when the row is shown
  QString primaryKey;                   // home.renewPlan / home.getPlan
  QString subscriptionPath;             // "/subscription?plan=<planId>"
};
ManageRows manageRows(const PlanSlide& slide, const SubscriptionFigures& subscription,
                      const std::optional<AppUser>& user, const AppStrings& strings, const QDateTime& now);

// The catalogue tag the home screen selects at start to follow the saved choice, or none when the
// saved choice is absent, already selected, or names no catalogue entry.
std::optional<QString> restoreSelectionTarget(const std::optional<QString>& savedTag, const QString& selectedServerTag,
                                              const QStringList& catalogueTags);

// Readers of the maps QML passes in: a missing, null or undefined value is none.
std::optional<int> optionalInt(const QVariant& value);
std::optional<QString> optionalText(const QVariant& value);
std::optional<QDateTime> optionalDateTime(const QVariant& value);
// The signed-in user from its QML map (AppUser's field names); none for an empty map.
std::optional<AppUser> userFromMap(const QVariantMap& map);
// The subscription figures from a map keyed by the service's getter names.
SubscriptionFigures subscriptionFromMap(const QVariantMap& map);

}  // namespace orvex::home

namespace orvex {

// QML's access to the home rules. `user` is AuthService.user (empty while signed out);
// `subscription` a map of SubscriptionService's getters (planName, daysLeft, trafficUsedGb,
// trafficLimitGb, devicesUsed, devicesLimit, dailyPriceRub, expiresAt, autoRenew, balanceRub), an
// absent figure missing or null; `language` is L10n.language, which also makes the binding follow
// a language switch.
class HomeLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  Q_INVOKABLE QString sessionTime(double elapsedSeconds) const;
  // {key, args, color}: Tr.t(label.key, label.args).
  Q_INVOKABLE QVariantMap statusLabel(int state, bool switching, const QString& switchingTo,
                                      bool reconnecting = false) const;
  Q_INVOKABLE bool planetTappable(int state, bool reconnecting = false) const;
  // {usedGb, limitGb, fraction, percent, text, percentText}
  Q_INVOKABLE QVariantMap usage(const QVariantMap& subscription, const QVariantMap& user) const;
  Q_INVOKABLE QString renewalLabel(const QVariantMap& user) const;
  Q_INVOKABLE QString expiryLabel(const QVariant& expiresAt) const;
  // {id, planId, title, daysLeft}; catalogueId/catalogueName from SubscriptionService.planIdForName
  // and the catalogue (null when the plan name maps to none).
  Q_INVOKABLE QVariantMap planSlide(const QVariant& catalogueId, const QVariant& catalogueName, const QVariantMap& user,
                                    const QString& language) const;
  // {active, pillKey, pillColor, captionKey, devices, renewal, daysLeft, usage}
  Q_INVOKABLE QVariantMap statusCard(const QVariantMap& slide, const QVariantMap& subscription,
                                     const QVariantMap& user) const;
  // {plan, daysLeft, traffic, devices, renewal, expiry, showBalanceCover, balanceCover, primaryKey,
  //  subscriptionPath}
  Q_INVOKABLE QVariantMap manageRows(const QVariantMap& slide, const QVariantMap& subscription, const QVariantMap& user,
                                     const QString& language) const;
  // The catalogue tag to select at start, or "" for none.
  Q_INVOKABLE QString restoreSelectionTarget(bool hasSavedTag, const QString& savedTag,
                                             const QString& selectedServerTag, const QStringList& catalogueTags) const;

  // Clock of the renewal label; tests fix it.
  void setClock(std::function<QDateTime()> clock) { _clock = std::move(clock); }

 private:
  QDateTime _now() const { return _clock ? _clock() : QDateTime::currentDateTime(); }
  std::function<QDateTime()> _clock;
};

}  // namespace orvex

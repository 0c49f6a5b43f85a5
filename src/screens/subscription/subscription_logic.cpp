/*
 * Computes the figures and texts of the plan configurator from a catalogue plan, the user record
 * and the chosen amounts, keeping no state between calls. An id that matches no plan falls back to
 * Lite, and the summary's prices come from priceConfigured, so what remains here is ranges,
 * rounding and wording. planCard, summary and limitLines fill plain structs for the caller to
 * show. SubscriptionLogic exposes the slider rounding alone to QML.
 */
#include "screens/subscription/subscription_logic.h"

#include <algorithm>
#include <cmath>

#include "core/clamped_math.h"
#include "screens/home/home_logic.h"
#include "settings/settings_service.h"

namespace orvex::subscription {

namespace {

const QString kRub = QStringLiteral(" \u20BD");

QString rub(qint64 amount) {
  return QString::number(amount) + kRub;
}

std::optional<QString> userPlanId(const std::optional<AppUser>& user) {
  if (!user) return std::nullopt;
  return planIdForName(user->planName);
}

}  // namespace

DeviceRange deviceRange(const OrvexPlan& plan) {
  if (plan.id == u"premium") return {true, 1, 10};
  if (plan.id == u"corporate") return {true, 10, 100};
  return {false, plan.devices, plan.devices};
}

// The fallback is dereferenced directly, so the catalogue has to keep a plan with the id "lite".
const OrvexPlan& selectedPlan(const QString& id) {
  if (const OrvexPlan* plan = orvexPlanById(id)) return *plan;
  return *orvexPlanById(QStringLiteral("lite"));
}

QString initialPlanId(const std::optional<QString>& parameter, const std::optional<AppUser>& user) {
  if (parameter && orvexPlanById(*parameter)) return *parameter;
  if (const std::optional<QString> id = userPlanId(user)) return *id;
  return QStringLiteral("lite");
}

int sliderValue(Slider slider, double position, int maximum) {
  // NaN and the infinities become 0, because std::clamp would pass NaN through and lround has no
  // defined result for it.
  if (!std::isfinite(position)) position = 0;
  // Slider positions stay near their range; the clamp only keeps the conversion defined.
  const int value = int(std::lround(std::clamp(position, -1e9, 1e9)));
  // The comparison uses the rounded value: with a maximum of 1000, 950.4 becomes 950 and stays,
  // while 950.5 becomes 951 and snaps to 1000. The other sliders ignore the maximum.
  if (slider == Slider::data && value > maximum - 50) return maximum;
  return value;
}

// From 250 to 1000 this gives 750 / 50 = 15 steps; a span of 90 gives 1.8, rounded to 2.
int dataDivisions(int minimum, int maximum) {
  return int(std::lround((maximum - minimum) / 50.0));
}

// A total of 350 against 470 gives 100 - 74.47 = 25.53, hence 26. The division is done in double
// because integers would drop the fraction.
int discountPercent(int totalRub, int fullTotalRub) {
  if (fullTotalRub <= 0) return 0;
  return int(std::lround(100.0 - double(totalRub) / double(fullTotalRub) * 100.0));
}

PlanCard planCard(const std::optional<AppUser>& user, const QString& selectedId, const AppStrings& strings) {
  PlanCard card;
  const std::optional<QString> name =
      user && user->planName && !user->planName->isEmpty() ? user->planName : std::nullopt;
  card.title = (name ? *name : strings[QStringLiteral("sub.noActivePlan")]).toUpper();
  card.active = user && user->isActive;
  const int used = user ? user->trafficUsedGb : 0;
  const int limit = user ? user->trafficLimitGb : 0;
  card.traffic =
      QString::number(std::max(0, subtractClamped(limit, used))) + QLatin1Char(' ') + strings[QStringLiteral("sub.gb")];
  card.devices = QString::number(user ? user->devicesUsed : 0) + QLatin1Char(' ') + strings[QStringLiteral("sub.of")] +
                 QLatin1Char(' ') + QString::number(user ? user->devicesLimit : 0);
  // The cost is that of the user's own plan. Without a user, or with a plan name that leads to no
  // catalogue record, it is the price of the selected tier, so the card then changes with the
  // selection.
  const std::optional<QString> ownId = userPlanId(user);
  const OrvexPlan* own = ownId ? orvexPlanById(*ownId) : nullptr;
  const int monthly = own ? own->priceRub : selectedPlan(selectedId).priceRub;
  card.cost = rub(monthly) + strings[QStringLiteral("sub.perMonth")];
  return card;
}

Summary summary(const OrvexPlan& plan, int gb, int devices, int months, const AppStrings& strings) {
  const ConfiguredPrice price = priceConfigured(plan, gb, devices, months);
  const QString unitGb = QLatin1Char(' ') + strings[QStringLiteral("sub.gb")];
  Summary s;
  s.configuration = strings[QStringLiteral("sub.configuration")] + QStringLiteral(": ") + QString::number(gb) + unitGb +
                    QStringLiteral(", ") + QString::number(devices) + QLatin1Char(' ') +
                    strings.plural(devices, QStringLiteral("sub.device")) + QStringLiteral(", ") +
                    QString::number(months) + QLatin1Char(' ') + strings.plural(months, QStringLiteral("sub.month"));
  s.total = rub(price.totalRub);
  if (price.dataFeeRub > 0) {
    s.dataFeeLabel =
        strings[QStringLiteral("sub.dataFee")] + QStringLiteral(" +") + QString::number(gb - plan.gb) + unitGb;
    // The fee is per month and the line shows it for the whole term; widening months to qint64
    // first keeps the product from overflowing int.
    s.dataFeeValue = QLatin1Char('+') + rub(qint64(months) * price.dataFeeRub);
  }
  const int extraDevices = std::max(0, devices - plan.devices);
  if (extraDevices > 0) {
    s.deviceFeeLabel =
        strings[QStringLiteral("sub.deviceFee")] + QStringLiteral(" \u00D7") + QString::number(extraDevices);
    s.deviceFeeValue = QLatin1Char('+') + rub(qint64(months) * price.deviceFeeRub);
  }
  s.perDay = QStringLiteral("\u2248 ") + QString::number(price.perDayRub) + kRub + QLatin1Char(' ') +
             strings[QStringLiteral("sub.perDay")];
  if (price.fullTotalRub > price.totalRub) {
    s.fullTotal = rub(price.fullTotalRub);
    s.discount =
        QLatin1Char('-') + QString::number(discountPercent(price.totalRub, price.fullTotalRub)) + QLatin1Char('%');
  }
  return s;
}

LimitLines limitLines(const OrvexPlan& plan, const AppStrings& strings) {
  const QString unitGb = QLatin1Char(' ') + strings[QStringLiteral("sub.gb")];
  LimitLines lines;
  // The factor 4 has to match SubscriptionModel::dataMax, or the text and the slider's end would
  // disagree.
  lines.data = orvexPlanIsAdjustable(plan)
                   ? QString::number(plan.gb) + QStringLiteral(" - ") + QString::number(4 * plan.gb) + unitGb
                   : QString::number(plan.gb) + unitGb;
  const DeviceRange range = deviceRange(plan);
  lines.devices = range.adjustable
                      ? QString::number(range.minimum) + QStringLiteral(" - ") + QString::number(range.maximum) +
                            QLatin1Char(' ') + strings[QStringLiteral("sub.device.many")]
                      : QString::number(plan.devices) + QLatin1Char(' ') +
                            strings.plural(plan.devices, QStringLiteral("sub.device"));
  return lines;
}

}  // namespace orvex::subscription

namespace orvex {

using namespace subscription;

int SubscriptionLogic::sliderValue(const QString& kind, double position, int maximum) const {
  // Any kind other than "data" or "devices" counts as months, which rounds exactly as devices
  // does.
  const Slider slider = kind == u"data" ? Slider::data : kind == u"devices" ? Slider::devices : Slider::months;
  return subscription::sliderValue(slider, position, maximum);
}

}  // namespace orvex

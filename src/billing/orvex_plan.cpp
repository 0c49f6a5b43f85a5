/*
 * Holds the fixed plan catalogue and turns a plan, a data volume, a device count and a number of
 * months into a price in roubles. Plans and the prices of extras sit in two separate tables joined
 * by plan id, and a plan without extras prices gets zeros. The pricing widens to 64 bits or double
 * and narrows back to int only through saturate, so extreme input ends at the int limits. Lookups
 * return pointers into static tables, which callers may keep but must not delete.
 */
#include "billing/orvex_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orvex {

namespace {

constexpr int kDaysPerMonth = 30;

struct ExtrasRow {
  const char16_t* planId;
  int dataStepGb;
  int dataStepPriceRub;
  int extraDevicePriceRub;
};

// The ids here match those tested in orvexPlanIsAdjustable. A plan made adjustable there without a
// row here would have its extra data and devices priced at 0.
constexpr ExtrasRow kExtras[] = {
    {u"premium", 100, 289, 175},
    {u"corporate", 500, 900, 110},
};

const ExtrasRow* extrasFor(const QString& planId) {
  for (const ExtrasRow& row : kExtras) {
    if (planId == QStringView(row.planId)) return &row;
  }
  return nullptr;
}

// Screens feed slider values, but nothing stops a caller from passing extremes; keep the arithmetic
// defined instead of overflowing.
int saturate(double value) {
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  // A NaN passes through std::clamp unchanged, and converting it to int is undefined, so it is
  // dealt with first.
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(value, lo, hi));
}

int saturate(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::int64_t multiplySaturated(std::int64_t a, std::int64_t b) {
  // Operands here stay far below 2^53, so the double product tells reliably whether a*b fits.
  const double approx = double(a) * double(b);
  // 9.0e18 lies a little under the 64-bit limit of about 9.22e18; the margin absorbs the rounding
  // of the double product, at the price of saturating some products that would just fit.
  if (approx >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
  if (approx <= -9.0e18) return std::numeric_limits<std::int64_t>::min();
  return a * b;
}

}  // namespace

const QList<OrvexPlan>& orvexPlans() {
  // Built on the first call and unchanged afterwards, so references and pointers to its plans stay
  // valid while a coroutine is suspended.
  static const QList<OrvexPlan> plans{
      {QStringLiteral("lite"), QStringLiteral("Lite"), 150, std::nullopt, std::nullopt, 30, 1, 30,
       QStringLiteral("A fast starter plan for personal routing.")},
      {QStringLiteral("standard"), QStringLiteral("Standard"), 250, std::nullopt, std::nullopt, 100, 1, 30,
       QStringLiteral("Balanced throughput for daily secure access.")},
      {QStringLiteral("premium"), QStringLiteral("Premium"), 350, 470, 26, 250, 1, 30,
       QStringLiteral("High-capacity performance for your main line.")},
      {QStringLiteral("corporate"), QStringLiteral("Corporate"), 2990, std::nullopt, std::nullopt, 1000, 10, 30,
       QStringLiteral("Team-grade capacity with priority routing for the office.")},
  };
  return plans;
}

bool orvexPlanIsAdjustable(const OrvexPlan& plan) {
  return plan.id == u"premium" || plan.id == u"corporate";
}

const OrvexPlan* orvexPlanById(const QString& id) {
  for (const OrvexPlan& plan : orvexPlans()) {
    if (plan.id == id) return &plan;
  }
  return nullptr;
}

int dataStepGb(const QString& planId) {
  const ExtrasRow* row = extrasFor(planId);
  return row ? row->dataStepGb : 0;
}

int dataStepPriceRub(const QString& planId) {
  const ExtrasRow* row = extrasFor(planId);
  return row ? row->dataStepPriceRub : 0;
}

int extraDevicePriceRub(const QString& planId) {
  const ExtrasRow* row = extrasFor(planId);
  return row ? row->extraDevicePriceRub : 0;
}

// Example: premium with 260 GB, 3 devices and 2 months. Ten extra GB at 2.89 give 28.9, rounded to
// 29; two extra devices at 175 give 350. The total is 2 * (350 + 379) = 1458, the full total 2 *
// (470 + 379) = 1698, and 1458 over 60 days rounds to 24 a day.
ConfiguredPrice priceConfigured(const OrvexPlan& plan, int gb, int devices, int months) {
  const int step = dataStepGb(plan.id);
  const int stepPrice = dataStepPriceRub(plan.id);
  const int devicePrice = extraDevicePriceRub(plan.id);

  ConfiguredPrice price;
  // A step of 0 means the plan has no extras prices; the check also keeps the division below from
  // dividing by zero.
  if (step >= 1) {
    // Charged per extra GB, not per whole step: the quotient first, in double precision.
    const double perGb = double(stepPrice) / double(step);
    const double fee = std::round((double(gb) - double(plan.gb)) * perGb);
    price.dataFeeRub = std::max(0, saturate(fee));
  }
  // Widened before subtracting, so that a very low device count cannot overflow; counts at or
  // under the included number cost nothing and earn no rebate.
  const std::int64_t extraDevices = std::int64_t(devices) - plan.devices;
  if (extraDevices >= 1) price.deviceFeeRub = saturate(std::int64_t(devicePrice) * extraDevices);

  const std::int64_t extrasPerMonth = std::int64_t(price.dataFeeRub) + price.deviceFeeRub;
  // Kept in 64 bits because the daily price below is worked out from this value, not from the
  // saturated totalRub.
  const std::int64_t total = multiplySaturated(months, plan.priceRub + extrasPerMonth);
  price.totalRub = saturate(total);
  if (plan.oldPriceRub) price.fullTotalRub = saturate(multiplySaturated(months, *plan.oldPriceRub + extrasPerMonth));
  const std::int64_t days = std::int64_t(months) * kDaysPerMonth;
  price.days = saturate(days);
  // Zero or negative months would divide by zero; the floor of one rouble a day covers them.
  price.perDayRub = days > 0 ? std::max(1, saturate(std::round(double(total) / double(days)))) : 1;
  return price;
}

std::optional<QString> planIdForName(const std::optional<QString>& name) {
  if (!name || name->isEmpty()) return std::nullopt;
  const QString lowered = name->toLower();
  for (const OrvexPlan& plan : orvexPlans()) {
    if (lowered.contains(plan.id) || lowered.contains(plan.name.toLower())) return plan.id;
  }
  return std::nullopt;
}

}  // namespace orvex

#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace orvex {

// One tier of the plan configurator's catalogue.
struct OrvexPlan {
  QString id;  // lower case
  QString name;
  int priceRub = 0;                // per month
  std::optional<int> oldPriceRub;  // crossed-out price per month
  std::optional<int> discountPercent;
  int gb = 0;       // traffic included per month
  int devices = 0;  // devices included
  int periodDays = 30;
  QString description;
};

// The four tiers, in the order of the tier picker; every search walks them in this order.
const QList<OrvexPlan>& orvexPlans();

// Premium and Corporate let the user choose data volume and device count.
bool orvexPlanIsAdjustable(const OrvexPlan& plan);

// The plan with that id, if the catalogue has one.
const OrvexPlan* orvexPlanById(const QString& id);

// Prices of extras, keyed by plan id; a plan without an entry reads 0.
int dataStepGb(const QString& planId);
int dataStepPriceRub(const QString& planId);
int extraDevicePriceRub(const QString& planId);

// The price breakdown of one configuration, in roubles (days excepted).
struct ConfiguredPrice {
  int dataFeeRub = 0;    // per month, data beyond the plan's volume
  int deviceFeeRub = 0;  // per month, devices beyond the plan's count
  int totalRub = 0;      // all months
  int fullTotalRub = 0;  // all months at the crossed-out price; 0 without one
  int perDayRub = 1;     // at least 1
  int days = 0;          // 30 per month

  friend bool operator==(const ConfiguredPrice&, const ConfiguredPrice&) = default;
};

ConfiguredPrice priceConfigured(const OrvexPlan& plan, int gb, int devices, int months);

// The catalogue id a backend plan name refers to: the first tier, in catalogue order, whose id or
// name the lower-cased name contains ("Premium Lite" gives "lite").
std::optional<QString> planIdForName(const std::optional<QString>& name);

}  // namespace orvex

#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

#include "api/wire_records.h"
#include "billing/orvex_plan.h"
#include "l10n/app_strings.h"

// The rules of the plan configurator, over plain values so that the QML binds its state into them.
namespace orvex::subscription {

// The device slider's span; a tier without one is sold with its own device count.
struct DeviceRange {
  bool adjustable = false;
  int minimum = 1;
  int maximum = 1;
};
DeviceRange deviceRange(const OrvexPlan& plan);

// The catalogue record for an id, Lite when none matches.
const OrvexPlan& selectedPlan(const QString& id);

// The tier the screen opens on: the route's parameter when it names a tier, else the user's plan,
// else Lite.
QString initialPlanId(const std::optional<QString>& parameter, const std::optional<AppUser>& user);

enum class Slider { data, devices, months };
// A slider position as the value the screen stores: rounded half away from zero, and on the data
// slider anything above (maximum - 50) snaps to the maximum.
int sliderValue(Slider slider, double position, int maximum);
// Data moves in 50 GB steps between the plan's volume and four times it.
int dataDivisions(int minimum, int maximum);

// The integer nearest to 100 - total / full * 100, halves away from zero; 0 without a full price.
int discountPercent(int totalRub, int fullTotalRub);

// The current plan card.
struct PlanCard {
  QString title;  // upper case
  bool active = false;
  QString traffic;  // "88 GB"
  QString devices;  // "1 of 5"
  QString cost;     // "350 ₽/month"
};
PlanCard planCard(const std::optional<AppUser>& user, const QString& selectedId, const AppStrings& strings);

// The summary box under the configurator.
struct Summary {
  QString configuration;  // "Configuration: 250 GB, 1 device, 1 month"
  QString total;          // "350 ₽"
  std::optional<QString> dataFeeLabel, dataFeeValue;
  std::optional<QString> deviceFeeLabel, deviceFeeValue;
  QString perDay;                    // "≈ 12 ₽ per day"
  std::optional<QString> fullTotal;  // "470 ₽", only when above the total
  std::optional<QString> discount;   // "-26%"
};
Summary summary(const OrvexPlan& plan, int gb, int devices, int months, const AppStrings& strings);

// The plan's feature lines under the tier picker.
struct LimitLines {
  QString data;     // "250 - 1000 GB"
  QString devices;  // "1 - 10 devices"
};
LimitLines limitLines(const OrvexPlan& plan, const AppStrings& strings);

}  // namespace orvex::subscription

namespace orvex {

// QML's access to the configurator's sliders (the screen's figures are SubscriptionModel's).
class SubscriptionLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // kind: "data", "devices" or "months"; the value to store.
  Q_INVOKABLE int sliderValue(const QString& kind, double position, int maximum) const;
};

}  // namespace orvex

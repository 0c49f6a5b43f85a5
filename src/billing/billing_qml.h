#pragma once

#include <QJSEngine>
#include <QObject>
#include <QPointer>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include "app/qml_services.h"
#include "billing/subscription_service.h"

class QQmlEngine;

namespace orvex {

// The subscription service as QML sees it; the root sets the instance before loading QML.
struct BillingQmlServices {
  static inline QPointer<SubscriptionService> subscription;
};

struct SubscriptionServiceForeign {
  Q_GADGET
  QML_FOREIGN(orvex::SubscriptionService)
  QML_NAMED_ELEMENT(SubscriptionService)
  QML_SINGLETON
 public:
  static SubscriptionService* create(QQmlEngine*, QJSEngine* engine) {
    return detail::publishToQml(BillingQmlServices::subscription.data(), engine);
  }
};

}  // namespace orvex

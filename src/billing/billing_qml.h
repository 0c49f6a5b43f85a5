/*
 * Exposes SubscriptionService to QML as a singleton by way of a foreign gadget, so the service
 * class carries no registration macros; the engine calls create(), which asks QmlServices for the
 * instance.
 */
#pragma once

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <QJSEngine>
#include <QObject>
#include <QPointer>

#include "billing/subscription_service.h"
#include "core/qml_registry.h"

class QQmlEngine;

namespace orvex {

struct SubscriptionServiceForeign {
  Q_GADGET
  QML_FOREIGN(orvex::SubscriptionService)
  QML_NAMED_ELEMENT(SubscriptionService)
  QML_SINGLETON
 public:
  static SubscriptionService* create(QQmlEngine* engine, QJSEngine*) {
    return QmlServices::singleton<SubscriptionService>(engine);
  }
};

}  // namespace orvex

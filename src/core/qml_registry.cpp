/*
 * Keeps a copy of the services on a QML engine, in a child object that a dynamic property points
 * to, and finds it again from the engine or from an object it created. Lookups give null until
 * attachTo() has run on that engine.
 */
#include "core/qml_registry.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QVariant>

namespace orvex {

namespace {

constexpr char kProperty[] = "orvexQmlServices";

// Lives as the engine's child, so the copy goes with the engine.
class AttachedServices : public QObject {
 public:
  AttachedServices(QmlServices services, QObject* engine) : QObject(engine), services(std::move(services)) {}
  const QmlServices services;
};

}  // namespace

void QmlServices::attachTo(QQmlEngine& engine) const {
  QObject* previous = qvariant_cast<QObject*>(engine.property(kProperty));
  auto* attached = new AttachedServices(*this, &engine);
  engine.setProperty(kProperty, QVariant::fromValue<QObject*>(attached));
  // Deleted only after the property names the new copy, so the property never points to a dead
  // object. Pointers that of() returned earlier end here.
  delete previous;
}

const QmlServices* QmlServices::of(const QQmlEngine* engine) {
  if (!engine) return nullptr;
  // Only attachTo() sets the property, always to an AttachedServices.
  auto* attached = static_cast<AttachedServices*>(qvariant_cast<QObject*>(engine->property(kProperty)));
  return attached ? &attached->services : nullptr;
}

const QmlServices* QmlServices::of(const QObject* object) {
  return of(object ? qmlEngine(object) : nullptr);
}

void QmlServices::_keepOwnership(QObject* instance) {
  Q_ASSERT_X(instance, "QmlServices", "service published to QML before it was built");
  if (instance) QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
}

}  // namespace orvex

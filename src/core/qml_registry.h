#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <any>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

class QQmlEngine;

namespace orvex {

// The running build as the screens name it, "OrvexProxy · v1.2.0 (14)".
struct VersionLine {
  QString text;
};

// What the types of one QML engine take their collaborators from. The composition root fills one
// and hands it to its engine before QML loads; a test fills one with its fakes. A QML singleton's
// create() reads it from the engine it is made for, an object that QML creates from the engine
// that created it: nothing is process-wide, and two engines can hold different services.
// Services are held weakly (their owner keeps them longer than the engine); plain collaborators
// (a client factory, a text) by copy.
class QmlServices {
 public:
  // Under the type that QML and the screens ask for: `publish<AuthService>(&fakeAuth)`.
  template <typename T>
  QmlServices& publish(std::type_identity_t<T>* service) {
    static_assert(std::is_base_of_v<QObject, T>, "a service is a QObject; plain values are provided");
    _entries[std::type_index(typeid(T))] = QPointer<QObject>(static_cast<QObject*>(service));
    return *this;
  }

  template <typename T>
  QmlServices& provide(T value) {
    static_assert(!std::is_pointer_v<T>, "a service is published, not provided");
    _entries[std::type_index(typeid(T))] = std::move(value);
    return *this;
  }

  // The published service, or null when none was (or it is gone).
  template <typename T>
  T* service() const {
    const auto found = _entries.find(std::type_index(typeid(T)));
    if (found == _entries.end()) return nullptr;
    const auto* held = std::any_cast<QPointer<QObject>>(&found->second);
    return held && *held ? static_cast<T*>(held->data()) : nullptr;
  }

  // The provided value, or null when none was.
  template <typename T>
  const T* value() const {
    const auto found = _entries.find(std::type_index(typeid(T)));
    return found == _entries.end() ? nullptr : std::any_cast<T>(&found->second);
  }

  // Hands a copy of these to `engine` for its life, in place of any it had.
  void attachTo(QQmlEngine& engine) const;

  // What `engine` was handed; null for an engine that was handed nothing.
  static const QmlServices* of(const QQmlEngine* engine);
  // What the engine that created `object` was handed: for an object QML creates, from
  // classBegin() on (its constructor runs before it belongs to an engine).
  static const QmlServices* of(const QObject* object);

  // The service that a QML singleton's create() returns: the engine must never delete it.
  template <typename T>
  static T* singleton(QQmlEngine* engine) {
    const QmlServices* services = of(engine);
    T* instance = services ? services->service<T>() : nullptr;
    _keepOwnership(instance);
    return instance;
  }

 private:
  static void _keepOwnership(QObject* instance);

  std::unordered_map<std::type_index, std::any> _entries;
};

}  // namespace orvex

#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include "api/wire_records.h"
#include "core/qml_registry.h"

namespace orvex {

class ApiClient;

// The one client that the support screens of a root talk through, built on first use. The root
// provides it to its engine as a std::shared_ptr<SharedSupportClient>.
class SharedSupportClient {
 public:
  using Factory = std::function<std::shared_ptr<ApiClient>()>;
  explicit SharedSupportClient(Factory factory) : _factory(std::move(factory)) {}

  std::shared_ptr<ApiClient> get();

 private:
  Factory _factory;
  std::shared_ptr<ApiClient> _client;
};

// Support tickets: turns what the user typed into a ticket with a subject, sends it, and lists the
// user's tickets with the support team's replies. Without a client handed in it talks through
// the shared client provided to its engine.
class SupportService : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT

 public:
  static constexpr qsizetype kMaxSubjectLength = 200;
  static constexpr qsizetype kMinSubjectLength = 3;
  static constexpr qsizetype kMaxTicketLength = 4000;
  static constexpr qsizetype kMaxContactLength = 200;

  explicit SupportService(QObject* parent = nullptr);
  explicit SupportService(std::shared_ptr<ApiClient> client, QObject* parent = nullptr);
  ~SupportService() override;

  void classBegin() override { takeClientFrom(QmlServices::of(this)); }
  void componentComplete() override {}
  // The shared client that `services` provide, unless this one has a client already.
  void takeClientFrom(const QmlServices* services);

  // The user's tickets; failures reach the caller.
  QCoro::Task<QList<SupportTicketThread>> getThreads();
  // Yields the created ticket's reference, when the backend gave one. A blank message raises
  // std::invalid_argument before any request; the backend's failures reach the caller.
  QCoro::Task<std::optional<QString>> submitTicket(std::optional<QString> contact, QString message);

  // QML: resolves to {ok: bool, threads: [{code, subject, message, replies: [text]}], message: text}.
  Q_INVOKABLE QCoro::QmlTask loadThreads();

 private:
  std::shared_ptr<ApiClient> _clientForUse();
  static QString _deriveSubject(const QString& message);
  static QString _composeMessage(const QString& message, const std::optional<QString>& contact);
  QCoro::Task<QVariant> _loadThreadsForQml();

  std::shared_ptr<ApiClient> _client;
};

}  // namespace orvex

#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

#include "api/wire_records.h"

namespace orvex {

class ApiClient;

// Support tickets: turns what the user typed into a ticket with a subject, sends it, and lists the
// user's tickets with the support team's replies. Every instance talks through one process-wide
// client, built on first use.
class SupportService : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  static constexpr qsizetype kMaxSubjectLength = 200;
  static constexpr qsizetype kMinSubjectLength = 3;
  static constexpr qsizetype kMaxTicketLength = 4000;
  static constexpr qsizetype kMaxContactLength = 200;

  // Builds the shared client. Tests hand in a fake; the entry point may bind the real token store.
  using ClientFactory = std::function<std::shared_ptr<ApiClient>()>;
  // Replaces the factory and drops the client built so far, so the next use builds a new one.
  static void setSharedClientFactory(ClientFactory factory);

  explicit SupportService(QObject* parent = nullptr);
  ~SupportService() override;

  // The user's tickets; failures reach the caller.
  QCoro::Task<QList<SupportTicketThread>> getThreads();
  // Yields the created ticket's reference, when the backend gave one. A blank message raises
  // std::invalid_argument before any request; the backend's failures reach the caller.
  QCoro::Task<std::optional<QString>> submitTicket(std::optional<QString> contact, QString message);

  // QML: resolves to {ok: bool, threads: [{code, subject, message, replies: [text]}], message: text}.
  Q_INVOKABLE QCoro::QmlTask loadThreads();

 private:
  static std::shared_ptr<ApiClient> _sharedClient();
  static QString _deriveSubject(const QString& message);
  static QString _composeMessage(const QString& message, const std::optional<QString>& contact);
  QCoro::Task<QVariant> _loadThreadsForQml();

  std::shared_ptr<ApiClient> _client;
};

}  // namespace orvex

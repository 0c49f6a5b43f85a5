/*
 * Turns typed text into a support ticket of limited size, sends it through an API client, and
 * fetches the user's tickets as a list or as a map for QML. The client comes from the constructor,
 * from the engine's shared holder or, failing both, from a fallback made at the first request;
 * whichever comes first is kept. Submitting trims the message, derives the subject from its first
 * line and appends the contact. Exceptions reach C++ callers, while the QML path turns them into a
 * result with ok false.
 */
#include "support/support_service.h"

#include <QVariantList>
#include <QVariantMap>

#include <stdexcept>

#include "api/api_client.h"
#include "api/api_exception.h"
#include "api/credential_stores.h"
#include "core/logging.h"

namespace orvex {

namespace {

// A service that was handed no client (QML without the root's) has no store to read a session
// from: its requests fail as they would with the secure store unavailable.
QCoro::Task<std::optional<QString>> readStoredToken() {
  TokenStore store(nullptr, nullptr);
  co_return co_await store.read();
}

std::shared_ptr<ApiClient> defaultClient() {
  return std::make_shared<ApiClient>(&readStoredToken);
}

// The first `length` UTF-16 units, one fewer when the cut would split a surrogate pair.
QString leftUnits(const QString& text, qsizetype length) {
  // A length of zero or less yields an empty string. Past the next check the text is longer than
  // the cut, so at(length) is in range. With length 200, a high surrogate at index 199 followed by
  // its low half at 200 shortens the result to 199 units.
  if (length <= 0) return QString();
  if (text.size() <= length) return text;
  if (text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate()) --length;
  return text.left(length);
}

}  // namespace

// A factory that returned null is asked again on the next call, as only a non-null client ends the
// building.
std::shared_ptr<ApiClient> SharedSupportClient::get() {
  if (!_client && _factory) _client = _factory();
  return _client;
}

SupportService::SupportService(QObject* parent) : QObject(parent) {}

SupportService::SupportService(std::shared_ptr<ApiClient> client, QObject* parent)
    : QObject(parent), _client(std::move(client)) {}

void SupportService::takeClientFrom(const QmlServices* services) {
  if (_client || !services) return;
  if (const auto* shared = services->value<std::shared_ptr<SharedSupportClient>>(); shared && *shared)
    _client = (*shared)->get();
}

// The fallback is stored like any other client, so takeClientFrom has to run before the first
// request; afterwards it changes nothing.
std::shared_ptr<ApiClient> SupportService::_clientForUse() {
  if (!_client) _client = defaultClient();
  return _client;
}

SupportService::~SupportService() = default;

// The minimum is checked after whitespace is collapsed and the length is cut. "Hi\nthe app
// crashes" has the first line "Hi", 2 units and below 3, so the generic subject is used.
QString SupportService::_deriveSubject(const QString& message) {
  const qsizetype lineFeed = message.indexOf(u'\n');
  // simplified() trims and turns every run of whitespace into one space.
  const QString firstLine = (lineFeed < 0 ? message : message.left(lineFeed)).simplified();
  const QString subject = leftUnits(firstLine, kMaxSubjectLength);
  if (subject.size() < kMinSubjectLength) return QStringLiteral("Support request");
  return subject;
}

// The contact has priority over the end of a long message. A contact of 20 units makes a suffix of
// 11 + 20 = 31, leaving 3969 of the 4000 units for the message; the longest suffix is 211, so at
// least 3789 remain.
QString SupportService::_composeMessage(const QString& message, const std::optional<QString>& contact) {
  const QString trimmedContact = contact.value_or(QString()).trimmed();
  if (trimmedContact.isEmpty()) return leftUnits(message, kMaxTicketLength);
  const QString suffix = QStringLiteral("\n\nContact: ") + leftUnits(trimmedContact, kMaxContactLength);
  return leftUnits(message, kMaxTicketLength - suffix.size()) + suffix;
}

QCoro::Task<QList<SupportTicketThread>> SupportService::getThreads() {
  std::shared_ptr<ApiClient> client = _clientForUse();
  co_return co_await client->getMySupportTickets();
}

QCoro::Task<std::optional<QString>> SupportService::submitTicket(std::optional<QString> contact, QString message) {
  // Trimming comes first so that leading blank lines cannot become the first line the subject is
  // taken from.
  const QString trimmed = message.trimmed();
  if (trimmed.isEmpty()) throw std::invalid_argument("Ticket message must not be empty");
  const QString subject = _deriveSubject(trimmed);
  const QString text = _composeMessage(trimmed, contact);
  // The client outlives this call even if the service is released while the request runs.
  std::shared_ptr<ApiClient> client = _clientForUse();
  co_return co_await client->createSupportTicket(text, subject);
}

QCoro::QmlTask SupportService::loadThreads() {
  return _loadThreadsForQml();
}

QCoro::Task<QVariant> SupportService::_loadThreadsForQml() {
  QVariantMap result{{QStringLiteral("ok"), false},
                     {QStringLiteral("threads"), QVariantList()},
                     {QStringLiteral("message"), QString()}};
  try {
    const QList<SupportTicketThread> threads = co_await getThreads();
    QVariantList list;
    for (const SupportTicketThread& thread : threads) {
      QVariantList replies;
      for (const SupportTicketReply& reply : thread.replies) replies.append(reply.body);
      list.append(QVariantMap{{QStringLiteral("code"), thread.code},
                              {QStringLiteral("subject"), thread.subject},
                              {QStringLiteral("message"), thread.message},
                              {QStringLiteral("replies"), replies}});
    }
    // Set only after the whole list is built, so a failure on the way leaves ok false and threads
    // empty. An ApiException also fills in its message; other failures are logged and leave the
    // message empty.
    result[QStringLiteral("ok")] = true;
    result[QStringLiteral("threads")] = list;
  } catch (const ApiException& e) {
    result[QStringLiteral("message")] = e.message();
  } catch (const std::exception& e) {
    qCWarning(lcSupport).noquote() << "[getThreads] failed:" << QString::fromUtf8(e.what());
  } catch (...) {
    qCWarning(lcSupport).noquote() << "[getThreads] failed: unknown exception";
  }
  co_return QVariant(result);
}

}  // namespace orvex

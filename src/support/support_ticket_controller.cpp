/*
 * Runs the support form's submission as a small state machine around an embedded SupportService. A
 * submit moves the state to sending, waits for the service, then ends in sent with the ticket's
 * reference or in error. QML starts it through startSubmit and learns the outcome from the state
 * and reference properties, which share one change signal.
 */
#include "support/support_ticket_controller.h"

#include <QPointer>

#include <exception>

#include "core/logging.h"

namespace orvex {

SupportTicketController::SupportTicketController(QObject* parent) : QObject(parent) {}

SupportTicketController::SupportTicketController(std::shared_ptr<ApiClient> client, QObject* parent)
    : QObject(parent), _service(std::move(client)) {}

SupportTicketController::~SupportTicketController() = default;

QCoro::Task<> SupportTicketController::submit(std::optional<QString> contact, QString message) {
  // The state is set to sending before the first wait, so a second call made meanwhile returns
  // here and its text is dropped.
  if (_state == SupportSubmitState::sending) co_return;
  QPointer<SupportTicketController> self(this);
  _state = SupportSubmitState::sending;
  Q_EMIT changed();

  // The outcome stays in locals until the guard has shown that the controller still exists. After
  // an error _reference is not touched, so one from an earlier sent ticket remains until reset()
  // or the next success.
  std::optional<QString> reference;
  bool sent = false;
  try {
    reference = co_await _service.submitTicket(std::move(contact), std::move(message));
    sent = true;
  } catch (const std::exception& e) {
    qCDebug(lcSupport).noquote() << "[SupportTicketController] submit failed:" << QString::fromUtf8(e.what());
  } catch (...) {
    qCDebug(lcSupport).noquote() << "[SupportTicketController] submit failed: unknown exception";
  }
  // The screen that owned the controller may have been left while the request ran.
  if (!self) co_return;
  if (sent) {
    _reference = std::move(reference);
    _state = SupportSubmitState::sent;
  } else {
    _state = SupportSubmitState::error;
  }
  Q_EMIT changed();
}

void SupportTicketController::reset() {
  _state = SupportSubmitState::idle;
  _reference.reset();
  Q_EMIT changed();
}

QCoro::QmlTask SupportTicketController::startSubmit(const QString& contact, const QString& message) {
  return _submitForQml(contact.isEmpty() ? std::nullopt : std::optional<QString>(contact), message);
}

QCoro::Task<QVariant> SupportTicketController::_submitForQml(std::optional<QString> contact, QString message) {
  // submit() absorbs failures, so the QML task resolves with an empty value on success and error
  // alike.
  co_await submit(std::move(contact), std::move(message));
  co_return QVariant();
}

QString SupportTicketController::stateName() const {
  switch (_state) {
    case SupportSubmitState::idle: return QStringLiteral("idle");
    case SupportSubmitState::sending: return QStringLiteral("sending");
    case SupportSubmitState::sent: return QStringLiteral("sent");
    case SupportSubmitState::error: return QStringLiteral("error");
  }
  // Reached only if _state holds none of the enumerators; the switch has no default case.
  return QStringLiteral("idle");
}

QVariant SupportTicketController::referenceValue() const {
  return _reference ? QVariant(*_reference) : QVariant();
}

}  // namespace orvex

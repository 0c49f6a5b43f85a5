#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

#include "support/support_service.h"

namespace orvex {

enum class SupportSubmitState { idle, sending, sent, error };

// The support form's submission: one at a time, and whether it is idle, sending, sent or failed.
// Failures are absorbed into the state; no message is kept.
class SupportTicketController : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  // "idle", "sending", "sent" or "error".
  Q_PROPERTY(QString state READ stateName NOTIFY changed)
  // The last sent ticket's reference; undefined when there is none.
  Q_PROPERTY(QVariant reference READ referenceValue NOTIFY changed)

 public:
  // Made by QML: sends through the shared client provided to its engine.
  explicit SupportTicketController(QObject* parent = nullptr);
  explicit SupportTicketController(std::shared_ptr<ApiClient> client, QObject* parent = nullptr);
  ~SupportTicketController() override;

  void classBegin() override { _service.takeClientFrom(QmlServices::of(this)); }
  void componentComplete() override {}

  SupportSubmitState state() const { return _state; }
  const std::optional<QString>& reference() const { return _reference; }

  // Completes when the submission has ended; never raises. Ignored while one is sending.
  QCoro::Task<> submit(std::optional<QString> contact, QString message);
  Q_INVOKABLE void reset();

  // QML: an empty contact counts as none; resolves when the submission has ended.
  Q_INVOKABLE QCoro::QmlTask startSubmit(const QString& contact, const QString& message);

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<QVariant> _submitForQml(std::optional<QString> contact, QString message);
  QString stateName() const;
  QVariant referenceValue() const;

  SupportService _service;
  SupportSubmitState _state = SupportSubmitState::idle;
  std::optional<QString> _reference;
};

}  // namespace orvex

#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

#include "api/wire_records.h"

namespace orvex {
class SubscriptionService;
}

namespace orvex::bonuses {

// The code the user shares: the profile's, trimmed and in capitals, or ORVEX without one.
QString shownCode(const std::optional<AppUser>& user);

// The message under the apply form for the backend's answer: success, or the failure's status.
QString applyResultKey(bool applied, std::optional<int> statusCode);

}  // namespace orvex::bonuses

namespace orvex {

// The form that applies a friend's referral code: busy while the backend answers, then the
// answer's message. It belongs to its screen; an answer that arrives after the screen went away
// changes nothing.
class ReferralApplyForm : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // A localisation key, "" while there is no result.
  Q_PROPERTY(QString resultKey READ resultKey NOTIFY changed)
  Q_PROPERTY(bool resultIsError READ resultIsError NOTIFY changed)

 public:
  explicit ReferralApplyForm(QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

  bool busy() const { return _busy; }
  const QString& resultKey() const { return _resultKey; }
  bool resultIsError() const { return _resultIsError; }

  // Tests hand in their own service; otherwise the one published to its engine.
  void setService(SubscriptionService* service) { _service = service; }

  Q_INVOKABLE void apply(const QString& text);
  QCoro::Task<> applyCode(QString text);

 Q_SIGNALS:
  void changed();
  // The backend took the code: the screen clears the field.
  void applied();

 private:
  QPointer<SubscriptionService> _service;
  bool _busy = false;
  QString _resultKey;
  bool _resultIsError = false;
};

}  // namespace orvex

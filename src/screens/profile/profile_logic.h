#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

#include "api/wire_records.h"
#include "l10n/app_strings.h"

class QJSEngine;
class QQmlEngine;

namespace orvex {
class ApiException;
}

namespace orvex::profile {

// The account card's figures. Without a user every number reads 0.
struct AccountFacts {
  QString title;  // the display name, or "Orvex user"
  bool active = false;
  QString planName;  // "—" without a plan
  QString daysLeft;
  QString traffic;    // "12 / 100 GB"
  QString devices;    // "1 of 5"
  QString autoRenew;  // "On" / "Off"
};
AccountFacts accountFacts(const std::optional<AppUser>& user, bool autoRenew, const AppStrings& strings);

// The delete dialog's confirmation: the typed text, blanks around it dropped and in any letter
// case, is the current language's confirmation word.
bool deleteWordMatches(const QString& typed, const AppStrings& strings);

// The e-mail dialog's error line for a failed request: its own texts for an address that another
// account holds (409) and a wrong code (401), the backend's message otherwise.
QString emailLinkErrorText(const ApiException& failure, const AppStrings& strings);

}  // namespace orvex::profile

namespace orvex {

// The profile screen's version line for QML (its figures are ProfileModel's).
class ProfileLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString versionLine READ versionLine CONSTANT)

 public:
  // Not default-constructible, so that QML builds it through create().
  explicit ProfileLogic(QString versionLine, QObject* parent = nullptr)
      : QObject(parent), _versionLine(std::move(versionLine)) {}
  // With the version line provided to the engine.
  static ProfileLogic* create(QQmlEngine* engine, QJSEngine*);

  // "OrvexProxy · v1.2.0 (14)", as the application gives it at start.
  QString versionLine() const { return _versionLine; }

 private:
  QString _versionLine;
};

}  // namespace orvex

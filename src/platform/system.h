#pragma once

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

namespace orvex {

// Hands a URL to the system's handler for its kind (browser, Telegram, mail client).
class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // True when the system accepted the URL.
  virtual QCoro::Task<bool> open(QUrl url) = 0;
};

class DesktopUrlLauncher final : public UrlLauncher {
 public:
  QCoro::Task<bool> open(QUrl url) override;
};

// The system clipboard.
class Clipboard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE void setText(const QString& text);
  Q_INVOKABLE QString text() const;
};

// Desktop machines have no haptic engine. The calls stay where the screens make them so that
// a port to a device with one only has to fill these in.
class Haptics : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE void lightImpact() {}
  Q_INVOKABLE void mediumImpact() {}
  Q_INVOKABLE void selectionClick() {}
};

// The language code of the system's primary locale, canonical form ("ru", "en", "pt").
QString systemLanguageCode();

}  // namespace orvex

#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "platform/system.h"

#include <QQuickItem>

namespace orvex {

// Only links a person would expect the client to open reach the system: web pages over https,
// Telegram links, and plain http to this machine (the stand-in backend's pages).
bool externalLinkAllowed(const QUrl& url);

// "Could not open <url>"
QString couldNotOpenText(const QString& urlText);

// Parses `urlText` and hands it to `launcher`, waiting for its answer. False when the link is
// refused, the launcher declines it or the launch fails in any way; nothing is raised.
QCoro::Task<bool> openExternalLink(UrlLauncher& launcher, QString urlText);

// QML's one way to open a link outside the client, with the links this build is configured for.
class ExternalLinks : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString termsUrl READ termsUrl CONSTANT)
  Q_PROPERTY(QString privacyUrl READ privacyUrl CONSTANT)
  Q_PROPERTY(QString supportBotUrl READ supportBotUrl CONSTANT)
  Q_PROPERTY(QString supportHandle READ supportHandle CONSTANT)

 public:
  using QObject::QObject;

  static QString termsUrl();
  static QString privacyUrl();
  static QString supportBotUrl();
  static QString supportHandle();

  // Null restores the system's launcher. Tests put a recording one in.
  static void setLauncher(std::shared_ptr<UrlLauncher> launcher);
  static std::shared_ptr<UrlLauncher> launcher();

  // Opens `url`; when it could not be opened and the screen holding `snackBar` is still shown,
  // the snack bar says so. Returns at once.
  Q_INVOKABLE void open(QQuickItem* snackBar, const QString& url);

  // The same, finished when the launcher has answered and the snack bar (if any) was told.
  static QCoro::Task<bool> run(QPointer<QQuickItem> snackBar, QString url);
};

}  // namespace orvex

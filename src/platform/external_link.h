#pragma once

#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

#include "platform/system.h"

#include <QQuickItem>

class QJSEngine;
class QQmlEngine;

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
  // Not default-constructible, so that QML builds it through create().
  explicit ExternalLinks(std::shared_ptr<UrlLauncher> launcher, QObject* parent = nullptr);
  // With the launcher provided to the engine (a std::shared_ptr<UrlLauncher>); without one, the
  // desktop's.
  static ExternalLinks* create(QQmlEngine* engine, QJSEngine*);

  static QString termsUrl();
  static QString privacyUrl();
  static QString supportBotUrl();
  static QString supportHandle();

  // Opens `url`; when it could not be opened and the screen holding `snackBar` is still shown,
  // the snack bar says so. Returns at once.
  Q_INVOKABLE void open(QQuickItem* snackBar, const QString& url);

  // The same through `launcher`, finished when it has answered and the snack bar (if any) was told.
  static QCoro::Task<bool> run(std::shared_ptr<UrlLauncher> launcher, QPointer<QQuickItem> snackBar, QString url);

 private:
  std::shared_ptr<UrlLauncher> _launcher;
};

}  // namespace orvex

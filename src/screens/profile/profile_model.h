/*
 * Declares two QML types that read the services and hand the screen finished values. Each keeps
 * its last result in a member, and the getters return that copy without asking a service. The
 * result is renewed by a private _reread, which runs on attaching and on each changed signal of an
 * attached service. QML uses the constructor without services and then calls classBegin, which
 * finds them through the engine.
 */
#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include "screens/profile/profile_logic.h"

namespace orvex {

class AuthService;
class SettingsService;
class SubscriptionService;

// The profile screen's account card, in the settings' language: who is signed in, the plan and
// its four facts.
class ProfileModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QString title READ title NOTIFY factsChanged)
  Q_PROPERTY(bool active READ active NOTIFY factsChanged)
  Q_PROPERTY(QString planName READ planName NOTIFY factsChanged)
  Q_PROPERTY(QString daysLeft READ daysLeft NOTIFY factsChanged)
  Q_PROPERTY(QString traffic READ traffic NOTIFY factsChanged)
  Q_PROPERTY(QString devices READ devices NOTIFY factsChanged)
  Q_PROPERTY(QString autoRenew READ autoRenew NOTIFY factsChanged)

 public:
  // Made by QML: uses the services published to its engine.
  explicit ProfileModel(QObject* parent = nullptr);
  ProfileModel(AuthService* auth, SubscriptionService* subscription, SettingsService* settings,
               QObject* parent = nullptr);

  void classBegin() override;
  // Nothing is left to do here: the services are attached in classBegin, before QML sets the
  // properties.
  void componentComplete() override {}

  QString title() const { return _facts.title; }
  bool active() const { return _facts.active; }
  QString planName() const { return _facts.planName; }
  QString daysLeft() const { return _facts.daysLeft; }
  QString traffic() const { return _facts.traffic; }
  QString devices() const { return _facts.devices; }
  QString autoRenew() const { return _facts.autoRenew; }

 Q_SIGNALS:
  // One signal serves the seven properties, so a change in one figure makes QML read them all
  // again.
  void factsChanged();

 private:
  void _attach(AuthService* auth, SubscriptionService* subscription, SettingsService* settings);
  void _reread();

  // The services are not owned. A QPointer turns null when its object is destroyed, so _reread
  // tests each one before use.
  QPointer<AuthService> _auth;
  QPointer<SubscriptionService> _subscription;
  QPointer<SettingsService> _settings;
  // The figures last announced; _reread compares against them to decide whether to signal.
  profile::AccountFacts _facts;
};

// The delete dialog's confirmation: whether `typed` is the settings' language's confirmation word.
class DeleteWordCheck : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QString typed READ typed WRITE setTyped NOTIFY typedChanged)
  Q_PROPERTY(bool matches READ matches NOTIFY matchesChanged)

 public:
  explicit DeleteWordCheck(QObject* parent = nullptr);
  explicit DeleteWordCheck(SettingsService* settings, QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

  QString typed() const { return _typed; }
  // Setting the same text again does nothing, which keeps a two-way binding from looping.
  void setTyped(const QString& typed);
  bool matches() const { return _matches; }

 Q_SIGNALS:
  void typedChanged();
  void matchesChanged();

 private:
  void _attach(SettingsService* settings);
  void _reread();

  QPointer<SettingsService> _settings;
  QString _typed;
  // Agrees with the empty text at the start, because an empty text is never a match.
  bool _matches = false;
};

}  // namespace orvex

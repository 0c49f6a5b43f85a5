#pragma once

#include <QtQml/qqml.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

class QJSEngine;
class QQmlEngine;

namespace orvex {

class SettingsService;

// QML's view of the string table; `language` follows the settings store, so every binding that
// goes through Tr.t() (ui/l10n/Tr.qml) re-evaluates when the user switches language.
class L10nBridge : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(L10n)
  QML_SINGLETON
  Q_PROPERTY(QString language READ language NOTIFY languageChanged)

 public:
  // Not default-constructible, so that QML builds it through create().
  explicit L10nBridge(SettingsService* settings, QObject* parent = nullptr);
  // Follows the settings published to the engine.
  static L10nBridge* create(QQmlEngine* engine, QJSEngine*);
  QString language() const;
  Q_INVOKABLE QString text(const QString& key, const QVariantList& args = {}) const;
  // The counted word of `baseKey` for `count` ("sub.month" with 21 gives "month" / "месяц").
  Q_INVOKABLE QString plural(double count, const QString& baseKey) const;

 Q_SIGNALS:
  void languageChanged();

 private:
  void _follow(SettingsService* settings);
  QPointer<SettingsService> _settings;
  QString _language;
};

}  // namespace orvex

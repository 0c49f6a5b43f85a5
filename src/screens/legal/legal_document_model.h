#pragma once

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

namespace orvex {

class SettingsService;

// The legal viewer's document of `kind` ("terms" or "privacy") in the settings' language; an
// unknown kind reads empty.
class LegalDocumentModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
  Q_PROPERTY(QString title READ title NOTIFY documentChanged)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY documentChanged)
  // [{title, paragraphs}]
  Q_PROPERTY(QVariantList sections READ sections NOTIFY documentChanged)

 public:
  // Made by QML: uses the settings published to its engine.
  explicit LegalDocumentModel(QObject* parent = nullptr);
  explicit LegalDocumentModel(SettingsService* settings, QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

  QString kind() const { return _kind; }
  void setKind(const QString& kind);
  QString title() const { return _title; }
  QString subtitle() const { return _subtitle; }
  QVariantList sections() const { return _sections; }

 Q_SIGNALS:
  void kindChanged();
  void documentChanged();

 private:
  void _attach(SettingsService* settings);
  void _reread();

  QPointer<SettingsService> _settings;
  QString _kind;
  QString _language;
  QString _title;
  QString _subtitle;
  QVariantList _sections;
};

}  // namespace orvex

/*
 * Holds one legal text in the settings' language and reloads it when the kind or that language
 * changes. Both setKind and the settings signal end in _reread, which remembers the language last
 * loaded to skip needless reads.
 */
#include "screens/legal/legal_document_model.h"

#include "core/qml_registry.h"
#include "legal/legal_docs.h"
#include "settings/settings_service.h"

namespace orvex {

LegalDocumentModel::LegalDocumentModel(QObject* parent) : LegalDocumentModel(nullptr, parent) {}

LegalDocumentModel::LegalDocumentModel(SettingsService* settings, QObject* parent) : QObject(parent) {
  _attach(settings);
}

void LegalDocumentModel::classBegin() {
  if (const QmlServices* services = QmlServices::of(this); services && !_settings)
    _attach(services->service<SettingsService>());
}

void LegalDocumentModel::_attach(SettingsService* settings) {
  _settings = settings;
  if (_settings) connect(_settings, &SettingsService::changed, this, &LegalDocumentModel::_reread);
  _reread();
}

void LegalDocumentModel::setKind(const QString& kind) {
  if (kind == _kind) return;
  _kind = kind;
  Q_EMIT kindChanged();
  // Forgetting the language gets _reread past its early return, which does not look at the kind.
  _language.clear();
  _reread();
}

// An empty title never counts as loaded, so while no document is found the lookup repeats on each
// settings change.
void LegalDocumentModel::_reread() {
  const QString language = appLanguageCode(_settings ? _settings->appLanguage() : AppLanguage::en);
  // The documents are long: they are read again only for another language or kind.
  if (language == _language && !_title.isEmpty()) return;
  _language = language;
  const QVariantMap document = LegalDocsBridge().document(_kind, language);
  _title = document.value(QStringLiteral("title")).toString();
  _subtitle = document.value(QStringLiteral("subtitle")).toString();
  _sections = document.value(QStringLiteral("sections")).toList();
  Q_EMIT documentChanged();
}

}  // namespace orvex

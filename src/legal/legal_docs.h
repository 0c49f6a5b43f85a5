#pragma once

#include <QtQml/qqml.h>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include "l10n/app_language.h"

namespace orvex {

enum class LegalDocKind { terms, privacy };

// "terms" / "privacy", as in the routes /legal/terms and /legal/privacy.
QString legalDocKindName(LegalDocKind kind);
std::optional<LegalDocKind> legalDocKindFromName(const QString& name);

// A numbered section ("1. …" to "11. …"). A paragraph that begins with "• " is a list item;
// any other paragraph is running text.
struct LegalSection {
  QString title;
  QStringList paragraphs;
};

struct LegalDoc {
  QString title;
  QString subtitle;  // edition date and legal basis, or the reference-translation note
  QList<LegalSection> sections;
};

// The document of `kind` for `language`: Russian for ru (the binding text), the English
// reference translation for any other language. The support handle and the web site's domain
// are this build's configuration.
const LegalDoc& legalDoc(LegalDocKind kind, AppLanguage language);

// The same document built afresh with the given support handle and web site domain.
LegalDoc makeLegalDoc(LegalDocKind kind, AppLanguage language, const QString& supportHandle,
                      const QString& webSiteDomain);

// The host (and port, when the address names one) of the configured web site, as the
// documents show it.
QString legalWebSiteDomain();

// QML's read-only view of the documents, for the viewer screen:
// LegalDocs.document("terms", "ru") gives { title, subtitle, sections: [{ title, paragraphs }] };
// an unknown kind gives an empty map.
class LegalDocsBridge : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(LegalDocs)
  QML_SINGLETON

 public:
  explicit LegalDocsBridge(QObject* parent = nullptr) : QObject(parent) {}
  Q_INVOKABLE QVariantMap document(const QString& kind, const QString& languageCode) const;
};

}  // namespace orvex

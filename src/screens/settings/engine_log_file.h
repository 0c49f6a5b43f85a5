#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace orvex {

// "Save to file" on the engine log page: the client's own lines of this run and the engine's
// lines, both masked as the page shows them, in one text file the user chooses.
class EngineLogFile : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using Lines = std::function<QStringList()>;

  // Without sources, the client's log and no engine lines. Not default-constructible, so that
  // QML builds it through create().
  EngineLogFile(Lines clientLines, Lines engineLines, QObject* parent = nullptr);
  // With the engine lines of the VPN service published to the engine.
  static EngineLogFile* create(QQmlEngine* engine, QJSEngine*);

  // The file's text.
  static QString document(const QStringList& clientLines, const QStringList& engineLines, const QDateTime& at,
                          const QString& versionLine);
  // A name for the dialog to offer: orvexproxy-log-20270103-080512.txt in the documents folder.
  static QString suggestedPath(const QDateTime& at);

  // Writes the file; an error text for the user, or empty when it was written.
  Q_INVOKABLE QString saveTo(const QString& path) const;
  // Asks for a file with the system's dialog and writes it; tells the outcome by `saved` or `failed`.
  Q_INVOKABLE void chooseAndSave(const QString& dialogTitle);

 Q_SIGNALS:
  void saved(const QString& path);
  void failed(const QString& reason);

 private:
  Lines _clientLines;
  Lines _engineLines;
};

}  // namespace orvex

/*
 * Builds a text file from the client's and the engine's log lines and saves it where the user
 * chooses. The two line sources are functions called at the moment of saving, so the file holds
 * the lines of that moment. chooseAndSave asks for a path and hands it to saveTo, whose returned
 * text decides which signal is sent.
 */
#include "screens/settings/engine_log_file.h"

#include <QDir>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>

#include <QApplication>
#include <QCoreApplication>
#include "core/client_log.h"
#include "core/qml_registry.h"
#include "vpn/vpn_service.h"

namespace orvex {

EngineLogFile::EngineLogFile(Lines clientLines, Lines engineLines, QObject* parent)
    : QObject(parent), _clientLines(std::move(clientLines)), _engineLines(std::move(engineLines)) {
  // Calling an empty std::function throws, so defaults take the place of missing sources and
  // saveTo can call both without a check.
  if (!_clientLines) _clientLines = [] { return ClientLog::instance().lines(); };
  if (!_engineLines) _engineLines = [] { return QStringList(); };
}

EngineLogFile* EngineLogFile::create(QQmlEngine* engine, QJSEngine*) {
  const QmlServices* services = QmlServices::of(engine);
  const QPointer<VpnService> vpn = services ? services->service<VpnService>() : nullptr;
  // The lambda holds a QPointer, so once the service is destroyed it returns no lines instead of
  // using a dangling pointer.
  return new EngineLogFile({}, [vpn] { return vpn ? vpn->engineLog() : QStringList(); });
}

QString EngineLogFile::document(const QStringList& clientLines, const QStringList& engineLines, const QDateTime& at,
                                const QString& versionLine) {
  QString text = versionLine + QStringLiteral("\nSaved ") + at.toString(Qt::ISODate) + u'\n';
  text += QStringLiteral("\n== Client log of this run (%1 lines) ==\n").arg(clientLines.size());
  for (const QString& line : clientLines) text += line + u'\n';
  text += QStringLiteral("\n== Engine log (%1 lines) ==\n").arg(engineLines.size());
  for (const QString& line : engineLines) text += line + u'\n';
  return text;
}

QString EngineLogFile::suggestedPath(const QDateTime& at) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) folder = QDir::homePath();
  // The single quotes mark literal text; unquoted, letters such as the t in .txt could be read as
  // date fields.
  return QDir(folder).filePath(at.toString(QStringLiteral("'orvexproxy-log-'yyyyMMdd-HHmmss'.txt'")));
}

QString EngineLogFile::saveTo(const QString& path) const {
  if (path.trimmed().isEmpty()) return QStringLiteral("no file was chosen");
  // QSaveFile writes to a temporary file and replaces the target on commit(). The early returns
  // before that leave an existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  const QString version = QStringLiteral("OrvexProxy ") + QCoreApplication::applicationVersion();
  const QByteArray bytes = document(_clientLines(), _engineLines(), QDateTime::currentDateTime(), version).toUtf8();
  // A short write counts as a failure too, so a truncated log is not committed.
  if (file.write(bytes) != bytes.size()) return file.errorString();
  if (!file.commit()) return file.errorString();
  return {};
}

void EngineLogFile::chooseAndSave(const QString& dialogTitle) {
  // The dialog is a widget: without a widget application (a bare Qt Quick one) there is none to show.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    Q_EMIT failed(QStringLiteral("no file dialog is available"));
    return;
  }
  const QString path = QFileDialog::getSaveFileName(nullptr, dialogTitle, suggestedPath(QDateTime::currentDateTime()),
                                                    QStringLiteral("Text (*.txt);;All files (*)"));
  // An empty path means the user cancelled, which is no failure, so neither signal is sent.
  if (path.isEmpty()) return;
  const QString failure = saveTo(path);
  if (failure.isEmpty())
    Q_EMIT saved(QDir::toNativeSeparators(path));
  else
    Q_EMIT failed(failure);
}

}  // namespace orvex

#include "core/client_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace orvex {

namespace {

ClientLog* gInstalled = nullptr;

char levelLetter(QtMsgType type) {
  switch (type) {
    case QtDebugMsg: return 'D';
    case QtInfoMsg: return 'I';
    case QtWarningMsg: return 'W';
    case QtCriticalMsg: return 'E';
    case QtFatalMsg: return 'F';
  }
  return '?';
}

}  // namespace

QString ClientLog::fileName(int runsAgo) {
  return runsAgo <= 0 ? QStringLiteral("client.log") : QStringLiteral("client.%1.log").arg(runsAgo);
}

ClientLog::~ClientLog() {
  stop();
}

ClientLog& ClientLog::instance() {
  static ClientLog log;
  return log;
}

bool ClientLog::start(const QString& folder) {
  QMutexLocker lock(&_mutex);
  _folder = folder;
  QDir dir;
  bool ok = dir.mkpath(folder);
  if (ok) {
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir logs(folder);
    logs.remove(fileName(kKeptRuns - 1));
    for (int i = kKeptRuns - 2; i >= 0; --i) logs.rename(fileName(i), fileName(i + 1));
    _file = std::make_unique<QFile>(logs.filePath(fileName(0)));
    ok = _file->open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (ok)
      _file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    else
      _file.reset();
  }
  _written = 0;
  _full = false;
  if (!_installed) {
    gInstalled = this;
    _previous = qInstallMessageHandler(&ClientLog::handler);
    _installed = true;
  }
  return ok;
}

void ClientLog::stop() {
  QMutexLocker lock(&_mutex);
  if (_installed) {
    qInstallMessageHandler(_previous);
    if (gInstalled == this) gInstalled = nullptr;
    _installed = false;
  }
  _file.reset();
}

void ClientLog::setMask(std::function<QString(const QString&)> mask) {
  QMutexLocker lock(&_mutex);
  _mask = std::move(mask);
}

void ClientLog::append(const QString& head, const QString& line) {
  QMutexLocker lock(&_mutex);
  // Cut before the mask, which is costly on a flood, though far enough out that a secret reaching
  // into what is kept is masked whole; then cut to the limit.
  const qsizetype length = head.size() + line.size();
  QString kept = line.size() > 4 * kLineLimit ? line.left(4 * kLineLimit) : line;
  if (_mask) kept = _mask(kept);
  kept.prepend(head);
  if (kept.size() > kLineLimit)
    kept = kept.left(kLineLimit) + QStringLiteral("… (%1 characters cut)").arg(length - kLineLimit);
  _lines.push_back(kept);
  while (_lines.size() > std::size_t(kMemoryLines)) _lines.pop_front();
  if (!_file || _full) return;
  const QByteArray bytes = kept.toUtf8() + '\n';
  if (_written + bytes.size() > kFileLimit) {
    // One run's file stays bounded; the last line says the rest is in memory only.
    _file->write("[ClientLog] the file reached its limit; later lines of this run are not written\n");
    _file->flush();
    _full = true;
    return;
  }
  _written += _file->write(bytes);
  // Written through at once: after a crash the file holds everything up to it.
  _file->flush();
}

QStringList ClientLog::lines() const {
  QMutexLocker lock(&_mutex);
  return QStringList(_lines.begin(), _lines.end());
}

QString ClientLog::folder() const {
  QMutexLocker lock(&_mutex);
  return _folder;
}

void ClientLog::handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  ClientLog* log = gInstalled;
  if (log) {
    const QString head = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u' ' +
                         QLatin1Char(levelLetter(type)) + u' ' +
                         QString::fromUtf8(context.category ? context.category : "default") + QStringLiteral(": ");
    log->append(head, message);
    if (log->_previous) {
      log->_previous(type, context, message);
      return;
    }
  }
  // Qt's own output when no handler was installed before.
  std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
}

}  // namespace orvex

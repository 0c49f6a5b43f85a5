#include <QByteArray>
#include <QFile>

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/process_identity.h"

namespace orvex {

std::optional<quint64> processStartTime(qint64 pid) {
  if (pid <= 0 || pid > 0x7fffffff) return std::nullopt;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) {
    // Hidden from this process (another namespace, hidepid) but there: it counts as running.
    if (::kill(pid_t(pid), 0) == 0 || errno == EPERM) return ~quint64(0);
    return std::nullopt;
  }
  const QByteArray text = stat.read(4096);
  // The command name in parentheses may hold spaces and parentheses: fields count from the last ')'.
  const qsizetype close = text.lastIndexOf(')');
  if (close < 0) return ~quint64(0);
  const QList<QByteArray> fields = text.mid(close + 2).split(' ');
  // Field 22 (starttime) is the 20th after the name: state is field 3.
  if (fields.size() < 20) return ~quint64(0);
  bool ok = false;
  const quint64 ticks = fields.at(19).toULongLong(&ok);
  return ok ? ticks : ~quint64(0);
}

qint64 currentProcessId() {
  return qint64(::getpid());
}

std::optional<quint32> currentUserId() {
  return quint32(::geteuid());
}

}  // namespace orvex

#include "platform/start_at_login.h"

#include <QDir>

namespace orvex::start_at_login {

QString autostartEntryPath(const QString& configFolder) {
  return QDir(configFolder).filePath(QStringLiteral("autostart/orvexproxy.desktop"));
}

namespace {

// Characters that make an Exec argument need quotes (freedesktop.org desktop entries, "The Exec key").
bool needsQuotes(const QString& argument) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  if (argument.isEmpty()) return true;
  for (const QChar c : argument)
    if (reserved.contains(c)) return true;
  return false;
}

QString execArgument(const QString& argument) {
  QString out = argument;
  // A literal percent sign is written twice, or it would be read as a field code.
  out.replace(u'%', QStringLiteral("%%"));
  if (!needsQuotes(argument)) return out;
  QString quoted;
  for (const QChar c : out) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  return u'"' + quoted + u'"';
}

}  // namespace

QString desktopExecValue(const QString& executable, const QStringList& arguments) {
  QStringList parts{execArgument(executable)};
  for (const QString& argument : arguments) parts << execArgument(argument);
  // The value of a string key escapes its backslashes once more.
  return parts.join(u' ').replace(u'\\', QStringLiteral("\\\\"));
}

std::optional<QByteArray> autostartEntry(const QString& executable) {
  if (executable.isEmpty() || executable.contains(u'\n') || executable.contains(u'\r')) return std::nullopt;
  const QString text = QStringLiteral(
                           "[Desktop Entry]\n"
                           "Type=Application\n"
                           "Name=OrvexProxy\n"
                           "Comment=Start OrvexProxy in the tray when you sign in\n"
                           "Exec=%1\n"
                           "Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n")
                           .arg(desktopExecValue(executable, {kStartedAtLoginArgument}));
  return text.toUtf8();
}

QStringList createTaskArguments(const QString& executable) {
  // /TR is one command line: the program quoted, so that a folder with spaces stays one path.
  const QString command = u'"' + QDir::toNativeSeparators(executable) + QStringLiteral("\" ") + kStartedAtLoginArgument;
  return {QStringLiteral("/Create"), QStringLiteral("/F"),
          QStringLiteral("/TN"),     kTaskName,
          QStringLiteral("/SC"),     QStringLiteral("ONLOGON"),
          QStringLiteral("/RL"),     QStringLiteral("HIGHEST"),
          QStringLiteral("/TR"),     command};
}

QString windowsCommandLine(const QString& program, const QStringList& arguments) {
  QStringList parts;
  for (const QString& argument : QStringList{program} + arguments) {
    if (!argument.isEmpty() && !argument.contains(u' ') && !argument.contains(u'\t') && !argument.contains(u'"')) {
      parts << argument;
      continue;
    }
    // Backslashes count only before a quote: doubled there, and each quote escaped.
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
      if (c == u'\\') {
        ++backslashes;
        continue;
      }
      if (c == u'"') {
        quoted += QString(backslashes * 2 + 1, u'\\') + u'"';
      } else {
        quoted += QString(backslashes, u'\\') + c;
      }
      backslashes = 0;
    }
    quoted += QString(backslashes * 2, u'\\') + u'"';
    parts << quoted;
  }
  return parts.join(u' ');
}

QStringList deleteTaskArguments() {
  return {QStringLiteral("/Delete"), QStringLiteral("/F"), QStringLiteral("/TN"), kTaskName};
}

}  // namespace orvex::start_at_login

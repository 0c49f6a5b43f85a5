#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// Starting the client when the user signs in to the computer. What it writes or runs is plain data
// built here, so that a test on any system checks it.
namespace orvex::start_at_login {

// The argument the system's entry starts the client with: it then starts hidden to the tray.
inline const QString kStartedAtLoginArgument = QStringLiteral("--at-login");
// `OrvexProxy --start-at-login on|off`: makes or removes the entry, for the installer and uninstaller.
inline const QString kSwitchArgument = QStringLiteral("--start-at-login");

// Linux: the XDG autostart entry in the user's configuration folder.
QString autostartEntryPath(const QString& configFolder);
// The entry's text; none when the path cannot be written into one (a line break in it).
std::optional<QByteArray> autostartEntry(const QString& executable);
// The program and arguments of a desktop entry's Exec key, quoted as freedesktop.org's format asks.
QString desktopExecValue(const QString& executable, const QStringList& arguments);

// Windows: the client runs elevated, so a Run key would ask for consent at every sign-in; a
// scheduled task at logon with the highest privileges starts it without asking.
inline const QString kTaskName = QStringLiteral("OrvexProxy");
QStringList createTaskArguments(const QString& executable);
QStringList deleteTaskArguments();

// A program and its arguments as one Windows command line (CommandLineToArgvW's quoting), for the
// console: what the installer's log and the Windows smoke show of a command.
QString windowsCommandLine(const QString& program, const QStringList& arguments);
// What apply does for `executable`, as a line for the console.
QString describe(bool on, const QString& executable);

// Makes (on) or removes (off) this system's entry for `executable`; an error text for the user
// when that failed, none when it worked.
QCoro::Task<std::optional<QString>> apply(bool on, QString executable);

}  // namespace orvex::start_at_login

/*
 * Runs a helper binary with a runtime folder and a socket of its own inside the test's temporary
 * folder, giving up root first when the test has it. The constructor does all the work and waits
 * for the socket, leaving the outcome for listening(). From then on enginePid() reads the pid file
 * in the runtime folder, and the destructor ends the process.
 */
#include "support/helper_process_linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace orvex::test {

namespace {
// Numbers the folders and sockets, so that two helpers under one root do not share a path.
int counter = 0;
}

HelperProcess::HelperProcess(const QTemporaryDir& root, const QString& helperExe, const QString& config,
                             const QStringList& environment) {
  ++counter;
  _runtime = root.filePath(QStringLiteral("helper-runtime-%1").arg(counter));
  QDir().mkpath(_runtime);
  _socket = root.filePath(QStringLiteral("helper-%1.sock").arg(counter));
  // Begins empty instead of copying the test's environment: what the helper needs has to be
  // inserted here.
  QProcessEnvironment variables;
  variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), _runtime);
  variables.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orvex.*.debug=true"));
  // Only the first '=' divides: "A=b=c" sets A to "b=c".
  for (const QString& item : environment) variables.insert(item.section(u'=', 0, 0), item.section(u'=', 1));
  _process.setProcessEnvironment(variables);
  _process.setProcessChannelMode(QProcess::ForwardedChannels);
  QStringList arguments{"--socket", _socket, "--config", config};
  ::chmod(QFile::encodeName(_runtime).constData(), 0700);
  if (::geteuid() == 0) {
    ::chown(QFile::encodeName(_runtime).constData(), kUid, kUid);
    // The helper's user makes its socket in the test's folder.
    ::chmod(QFile::encodeName(root.path()).constData(), 0777);
    // setpriv replaces itself with the helper, so the destructor's terminate() reaches the helper
    // itself.
    _process.start(QStringLiteral("setpriv"),
                   QStringList{"--reuid=" + QString::number(kUid), "--regid=" + QString::number(kUid), "--clear-groups",
                               "--", helperExe} +
                       arguments);
  } else {
    _process.start(helperExe, arguments);
  }
  _listening = _process.waitForStarted(5000) && QTest::qWaitFor([this] { return QFileInfo::exists(_socket); }, 5000);
}

HelperProcess::~HelperProcess() {
  _process.terminate();
  if (!_process.waitForFinished(10000)) {
    _process.kill();
    _process.waitForFinished(2000);
  }
}

qint64 HelperProcess::enginePid() const {
  QFile pidFile(QDir(_runtime).filePath(QStringLiteral("vuzevavo/sing-box.pid")));
  if (!pidFile.open(QIODevice::ReadOnly)) return 0;
  const qint64 pid = pidFile.readAll().trimmed().toLongLong();
  QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
  // The file can outlive its process: a pid that is gone has no cmdline and a zombie's reads
  // empty, so both give 0.
  return pid > 0 && cmdline.open(QIODevice::ReadOnly) && !cmdline.readAll().isEmpty() ? pid : 0;
}

}  // namespace orvex::test

/*
 * Runs the backend as a child process and learns about it from its standard output. start() has to
 * succeed before apiBaseUrl() holds the address of this run. The console text gathers in _output,
 * which waitForOutput searches and from which emailCode picks a code. discardOutput empties it and
 * lets later text go, so waits for console lines belong before that call.
 */
#include "support/dev_backend_process.h"

#include <QDeadlineTimer>
#include <QTest>

namespace orvex::test {

DevBackendProcess::~DevBackendProcess() {
  stop();
}

bool DevBackendProcess::start(const QString& program, const QStringList& extraArguments) {
  _process.setProgram(program);
  // --lifetime bounds the server even if the test dies before it can stop it.
  _process.setArguments(
      QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--lifetime"), QStringLiteral("300")} +
      extraArguments);
  _process.setProcessChannelMode(QProcess::SeparateChannels);
  _process.start();
  if (!_process.waitForStarted(5000)) {
    _output += _process.errorString();
    return false;
  }
  // Port 0 lets the system choose, so the real port is known only from this line; a port of 4123
  // printed there ends up in _apiBaseUrl.
  const auto listening =
      waitForOutput(QRegularExpression(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)")));
  if (!listening) return false;
  _apiBaseUrl = listening->captured(1) + QStringLiteral("/api/v1/app");
  return true;
}

QString DevBackendProcess::output() {
  _output += QString::fromUtf8(_process.readAllStandardOutput());
  return _output;
}

void DevBackendProcess::discardOutput() {
  _output.clear();
  const auto drop = [this] {
    _process.readAllStandardOutput();
    _process.readAllStandardError();
  };
  QObject::connect(&_process, &QProcess::readyReadStandardOutput, &_process, drop);
  QObject::connect(&_process, &QProcess::readyReadStandardError, &_process, drop);
  // The signals announce only new data, so what is already buffered has to be dropped by hand.
  drop();
}

void DevBackendProcess::stop() {
  if (_process.state() == QProcess::NotRunning) return;
  _process.terminate();
  // A child that has not ended 5 seconds after the request is killed, and the second wait lets
  // QProcess see it end.
  if (!_process.waitForFinished(5000)) {
    _process.kill();
    _process.waitForFinished(2000);
  }
}

std::optional<QRegularExpressionMatch> DevBackendProcess::waitForOutput(const QRegularExpression& pattern,
                                                                        int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    _output += QString::fromUtf8(_process.readAllStandardOutput());
    // The last match: codes are printed again for every request.
    std::optional<QRegularExpressionMatch> last;
    for (auto it = pattern.globalMatch(_output); it.hasNext();) last = it.next();
    // Tested after the search, so even a timeout of 0 looks once. A match from earlier output also
    // ends the wait at once.
    if (last || deadline.hasExpired()) return last;
    QTest::qWait(50);
  }
}

QString DevBackendProcess::emailCode(const QString& email, int timeoutMs) {
  // The address is escaped so that its dots match only dots.
  const auto match = waitForOutput(QRegularExpression(QStringLiteral("e-mail sign-in code for ") +
                                                      QRegularExpression::escape(email) + QStringLiteral(": (\\d{6})")),
                                   timeoutMs);
  return match ? match->captured(1) : QString();
}

}  // namespace orvex::test

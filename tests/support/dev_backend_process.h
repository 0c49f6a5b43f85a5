#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvex::test {

// The stand-in backend as a process of its own, on a free loopback port, the way the run command
// starts it. Its console is read while the event loop keeps turning, so a client in the same
// thread goes on working during a wait.
class DevBackendProcess {
 public:
  ~DevBackendProcess();

  // Starts `program --port 0 --lifetime 300 <extra>` and waits for its address; false (with the
  // console in output()) when it did not come up.
  bool start(const QString& program, const QStringList& extraArguments = {});
  void stop();

  // "http://127.0.0.1:<port>/api/v1/app"
  QString apiBaseUrl() const { return _apiBaseUrl; }
  // Everything the console printed so far, including what came since the last wait.
  QString output();

  // The last match of `pattern` in the console so far, waiting for one up to `timeoutMs`.
  std::optional<QRegularExpressionMatch> waitForOutput(const QRegularExpression& pattern, int timeoutMs = 10000);
  // The newest sign-in code printed for `email`, or empty text.
  QString emailCode(const QString& email, int timeoutMs = 10000);
  // From now on the console is read and dropped as it comes, so a long run does not keep it all.
  void discardOutput();

 private:
  QProcess _process;
  QString _output;
  QString _apiBaseUrl;
};

}  // namespace orvex::test

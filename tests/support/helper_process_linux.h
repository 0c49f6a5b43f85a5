#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace orvex::test {

// A real orvexproxy-helper of the test's own, with the settings file `config` (which the build
// writes where only root may write, naming the stand-in sing-box), and the stand-in's behaviour
// chosen by `environment` ("NAME=value" items). It runs as an unprivileged user (nobody when the
// test is root), so nothing it does reaches the machine's routes or firewall.
class HelperProcess {
 public:
  static constexpr uint kUid = 65534;

  HelperProcess(const QTemporaryDir& root, const QString& helperExe, const QString& config,
                const QStringList& environment = {});
  ~HelperProcess();
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  bool listening() const { return _listening; }
  const QString& socket() const { return _socket; }
  // The pid of the sing-box the helper runs now, or 0.
  qint64 enginePid() const;

 private:
  QProcess _process;
  QString _socket;
  QString _runtime;
  bool _listening = false;
};

}  // namespace orvex::test

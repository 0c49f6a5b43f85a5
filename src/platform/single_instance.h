#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <memory>

namespace orvex {

// The per-user name the running client listens on (a socket path on Linux, a pipe name on
// Windows). One running client per user and session.
QString singleInstanceServerName();

// Keeps one client per user: the first launch listens on the per-user name, a later launch hands
// over to it (the running one raises its window) and leaves.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(QString serverName = singleInstanceServerName(), QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process is now the running client; false when another one answered and was
  // asked to show itself. A name left behind by a client that crashed is taken over.
  bool claim();

 Q_SIGNALS:
  // A later launch asked the running client to show its window.
  void activationRequested();

 private:
  bool _listen();
  bool _handOver();
  void _onConnection();

  QString _name;
  std::unique_ptr<QLocalServer> _server;
};

}  // namespace orvex

#pragma once

#include <QList>

namespace orvex::test {

// A TCP port on 127.0.0.1 that takes no connection and refuses none: the listener's accept queue
// is full and nobody accepts, so the kernel drops every further SYN and a connect just waits, as
// with an endpoint that never answers.
class SilentLoopbackPort {
 public:
  SilentLoopbackPort();
  ~SilentLoopbackPort();
  SilentLoopbackPort(const SilentLoopbackPort&) = delete;
  SilentLoopbackPort& operator=(const SilentLoopbackPort&) = delete;
  int port() const { return _port; }
  bool isValid() const { return _port > 0; }

 private:
  int _listener = -1;
  int _port = 0;
  QList<int> _fillers;
};

// A port on 127.0.0.1 that nothing listens on (connects are refused at once).
int closedLoopbackPort();

}  // namespace orvex::test

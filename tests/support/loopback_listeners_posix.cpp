/*
 * Makes loopback ports for connection tests: one where a connect hangs and one where it is
 * refused. Both bind to port 0 so that the kernel picks a free port, then read its number back
 * with boundPort. The silent port keeps its listener and filler sockets open until it is
 * destroyed, since the full queue lasts only as long as they do.
 */
#include "support/loopback_listeners.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace orvex::test {

namespace {
sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(quint16(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int boundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}
}  // namespace

SilentLoopbackPort::SilentLoopbackPort() {
  _listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback(0);
  // Leaving here keeps _port at 0, so isValid() answers false.
  if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(_listener, 0) != 0)
    return;
  const int port = boundPort(_listener);
  // Fill the accept queue (a backlog of 0 holds one connection) and leave it full.
  for (int i = 0; i < 3; ++i) {
    // Made non-blocking, because a connect that finds the queue full would otherwise hold up the
    // constructor.
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ::fcntl(filler, F_SETFL, O_NONBLOCK);
    sockaddr_in target = loopback(port);
    ::connect(filler, reinterpret_cast<sockaddr*>(&target), sizeof target);
    _fillers.append(filler);
  }
  // Gives the kernel time to queue the filler connections before the port is offered to a test.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  _port = port;
}

SilentLoopbackPort::~SilentLoopbackPort() {
  for (int filler : _fillers) ::close(filler);
  if (_listener >= 0) ::close(_listener);
}

// The socket is bound but never listens, and its number is read before the close; afterwards
// nothing reserves the port.
int closedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  const int port = boundPort(fd);
  ::close(fd);
  return port;
}

}  // namespace orvex::test

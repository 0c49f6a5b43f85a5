// Sends one request to orvexproxy-helper and prints the answer, as a window of another user (or
// one that crashes right after) would: "helper-request SOCKET JSON [--hold]". With --hold the
// connection stays open until standard input closes, like a window that keeps running.
//
// Plain sockets rather than QLocalSocket: the helper refuses a caller as soon as it has read its
// credentials and closes, and a write that meets that close makes QLocalSocket drop what it had
// already received, the refusal included. The kernel keeps it readable after the close.
#include <QByteArray>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "vpn/engine/helper_protocol_linux.h"

namespace {

int connectTo(const char* path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(path) >= sizeof(address.sun_path)) return -1;
  std::strcpy(address.sun_path, path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fputs("usage: helper-request SOCKET JSON [--hold]\n", stderr);
    return 2;
  }
  std::optional<orvex::helper::Message> request = orvex::helper::decode(QByteArray(argv[2]));
  if (!request) return 2;
  (*request)["id"] = 7;
  const int fd = connectTo(argv[1]);
  if (fd < 0) {
    std::fputs("no helper\n", stdout);
    return 3;
  }
  const QByteArray line = orvex::helper::encode(*request);
  // A write the helper's close has cut short is not an answer: what it sent before is read below.
  qsizetype sent = 0;
  while (sent < line.size()) {
    const ssize_t n = ::send(fd, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += n;
  }
  orvex::helper::LineBuffer buffer;
  std::optional<orvex::helper::Message> answer;
  char chunk[65536];
  while (!answer) {
    pollfd readable{fd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, 20000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::read(fd, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.feed(QByteArray(chunk, int(n)), [&answer](const QByteArray& received) {
      std::optional<orvex::helper::Message> message = orvex::helper::decode(received);
      if (!message) return;
      std::fprintf(stdout, "%s\n", message->dump().c_str());
      if (message->contains("id") || message->value("event", "") == "refused") answer = std::move(message);
    });
  }
  std::fflush(stdout);
  if (argc > 3 && QByteArray(argv[3]) == "--hold") {
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
  }
  ::close(fd);
  return answer && (*answer)["ok"] == true ? 0 : 1;
}

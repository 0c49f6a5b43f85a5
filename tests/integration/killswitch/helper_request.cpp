// Sends one request to orvexproxy-helper and prints the answer, as a window of another user (or
// one that crashes right after) would: "helper-request SOCKET JSON [--hold]". With --hold the
// connection stays open until standard input closes, like a window that keeps running.
#include <QCoreApplication>
#include <QLocalSocket>

#include <cstdio>
#include <unistd.h>

#include "helper/helper_protocol_linux.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fputs("usage: helper-request SOCKET JSON [--hold]\n", stderr);
    return 2;
  }
  std::optional<orvex::helper::Message> request = orvex::helper::decode(QByteArray(argv[2]));
  if (!request) return 2;
  (*request)["id"] = 7;
  QLocalSocket socket;
  socket.connectToServer(QString::fromLocal8Bit(argv[1]));
  if (!socket.waitForConnected(3000)) {
    std::fputs("no helper\n", stdout);
    return 3;
  }
  socket.write(orvex::helper::encode(*request));
  socket.flush();
  orvex::helper::LineBuffer buffer;
  std::optional<orvex::helper::Message> answer;
  while (!answer && socket.waitForReadyRead(20000)) {
    buffer.feed(socket.readAll(), [&answer](const QByteArray& line) {
      std::optional<orvex::helper::Message> message = orvex::helper::decode(line);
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
  return answer && (*answer)["ok"] == true ? 0 : 1;
}

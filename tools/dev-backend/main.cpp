#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include "dev_backend.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("dev-backend"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Stand-in REST backend for the OrvexProxy client (127.0.0.1 only)."));
  parser.addHelpOption();
  const QCommandLineOption portOption(QStringLiteral("port"),
                                      QStringLiteral("TCP port on 127.0.0.1 (0: any free port)."), QStringLiteral("N"),
                                      QStringLiteral("8787"));
  const QCommandLineOption demoOption(
      QStringLiteral("demo"),
      QStringLiteral(
          "Approve Telegram logins by themselves after a few seconds; the demo account starts with two devices registered, one of them the computer that first asks for a configuration."));
  const QCommandLineOption lifetimeOption(QStringLiteral("lifetime"),
                                          QStringLiteral("Exit after this many seconds (tests bound their servers)."),
                                          QStringLiteral("SECONDS"));
  parser.addOption(portOption);
  parser.addOption(demoOption);
  parser.addOption(lifetimeOption);
  // Ends the process itself on --help or an unknown option.
  parser.process(app);

  bool ok = false;
  const uint port = parser.value(portOption).toUInt(&ok);
  // 70000 parses as a uint, so without the range check the cast to quint16 would wrap it to 4464.
  if (!ok || port > 65535) {
    std::fprintf(stderr, "dev-backend: --port expects a number from 0 to 65535\n");
    return 2;
  }
  orvex::dev::DevBackend backend;
  backend.setDemoMode(parser.isSet(demoOption));
  if (!backend.listen(quint16(port))) {
    std::fprintf(stderr, "dev-backend: cannot listen on 127.0.0.1:%u\n", port);
    return 1;
  }
  // Taken from the backend, not the option: with --port 0 the real port is known only after
  // listen().
  std::fprintf(stdout, "[dev-backend] listening on %s\n", backend.origin().toUtf8().constData());
  std::fprintf(stdout,
               "[dev-backend] demo account: e-mail %s (the sign-in code is printed here), or Telegram sign-in%s\n",
               orvex::dev::DevBackend::kDemoEmail, parser.isSet(demoOption) ? " (approved automatically)" : "");
  // Piped stdout is usually block-buffered; unflushed, these lines could stay unseen while the
  // server runs.
  std::fflush(stdout);
  if (parser.isSet(lifetimeOption)) {
    // Unreadable text gives 0, so "abc", 0 and negatives all mean one second, not unlimited.
    const int seconds = parser.value(lifetimeOption).toInt();
    QTimer::singleShot(std::chrono::seconds(seconds > 0 ? seconds : 1), &app, &QCoreApplication::quit);
  }
  return app.exec();
}

// orvexproxy-helper: the small root process that owns sing-box, its configuration and the kill
// switch's block on Linux, so that the window never holds a privilege.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "build_config.h"
#include "helper/helper_config_linux.h"
#include "helper/helper_service_linux.h"
#include "platform/quit_signals.h"

namespace {

constexpr char kUsage[] =
    "Usage: orvexproxy-helper [option]...\n"
    "Runs sing-box and the kill switch's block for the OrvexProxy window (normally started by systemd).\n"
    "\n"
    "  --socket PATH      Listen at PATH instead of /run/orvexproxy/helper.sock.\n"
    "  --config PATH      Read the helper's settings from PATH instead of /etc/orvexproxy/helper.conf.\n"
    "  --allow-group NAME Members of the group NAME may use the helper where polkit cannot be asked.\n"
    "  --idle-exit SEC    Exit after SEC seconds with no tunnel, no block and no window.\n"
    "  --lift             Remove the kill switch's block (root only), then exit.\n"
    "  --help             Show this text and exit.\n";

// An option that is missing and one that is the last word both give an empty string, so callers
// read an empty result as "not given" and fall back to a default or to the configuration file.
QString argumentAfter(const QStringList& arguments, const QString& name) {
  const qsizetype at = arguments.indexOf(name);
  return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

// A socket systemd passed (socket activation), or -1.
qintptr activatedSocket() {
  // The variables are inherited by child processes, so descriptor 3 belongs to this one only if
  // LISTEN_PID names it. An unset variable reads as 0, which is never our own pid, and so ends in
  // -1.
  if (qEnvironmentVariable("LISTEN_PID").toLongLong() != qint64(::getpid())) return -1;
  if (qEnvironmentVariableIntValue("LISTEN_FDS") < 1) return -1;
  // systemd hands over descriptors from 3 upwards, after stdin, stdout and stderr. The helper uses
  // the first and ignores others.
  return 3;
}

// `--lift` asks a running helper first, which owns the block and would put it back otherwise.
int liftAsRoot(const QString& socketPath) {
  if (::geteuid() != 0) {
    std::fputs("orvexproxy-helper: --lift needs root.\n", stderr);
    return 1;
  }
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  // A connection that fails or takes more than 3 seconds counts as no helper running, and the
  // block is then handled directly below.
  if (socket.waitForConnected(3000)) {
    orvex::helper::Message request = orvex::helper::Message::object();
    // The id comes back in the answer and tells it apart from events such as "refused", which
    // carry none. The loop below skips lines without it.
    request["id"] = 1;
    request["request"] = "recover";
    socket.write(orvex::helper::encode(request));
    socket.flush();
    orvex::helper::LineBuffer buffer;
    std::optional<orvex::helper::Message> answer;
    // Each wait lasts up to 15 seconds for new data, not for the whole answer, which may arrive in
    // pieces that the buffer joins. A timeout or a closed connection leaves the answer empty,
    // which is reported as a failure.
    while (!answer && socket.waitForReadyRead(15000)) {
      buffer.feed(socket.readAll(), [&answer](const QByteArray& line) {
        std::optional<orvex::helper::Message> message = orvex::helper::decode(line);
        if (message && message->contains("id")) answer = std::move(message);
      });
    }
    // "ok" with "lifted" false means there was nothing to remove. That also exits with 0, so a
    // repeated --lift succeeds.
    if (answer && (*answer)["ok"] == true) {
      std::fputs((*answer)["lifted"] == true ? "orvexproxy-helper: the kill switch's block was removed.\n"
                                             : "orvexproxy-helper: no kill switch block is in place.\n",
                 stdout);
      return 0;
    }
    std::fputs("orvexproxy-helper: the running helper could not remove the block.\n", stderr);
    return 1;
  }
  // With no helper to ask, this process works on the table itself. It looks first, so that a
  // missing block is reported as such and not as a removal.
  orvex::NftKillSwitchBackend backend(orvex::NftKillSwitchBackend::Options{});
  if (!backend.inspectNow().present) {
    std::fputs("orvexproxy-helper: no kill switch block is in place.\n", stdout);
    return 0;
  }
  if (!backend.liftNow()) {
    std::fputs("orvexproxy-helper: could not remove the kill switch's block.\n", stderr);
    return 1;
  }
  std::fputs("orvexproxy-helper: the kill switch's block was removed.\n", stdout);
  return 0;
}

// As root the helper keeps nothing of the environment it was started with (`sudo -E` passes a
// user's): no plugin or library path, and the tools it runs (ip, resolvectl) from the system's
// folders only. systemd's socket hand-over and the logging rules are all it reads.
void keepOnlySystemEnvironment() {
  const QByteArray keep[] = {"LISTEN_PID", "LISTEN_FDS", "LISTEN_FDNAMES", "QT_LOGGING_RULES"};
  QList<QPair<QByteArray, QByteArray>> kept;
  // The values are copied before the environment is cleared, since they could not be read
  // afterwards. Unset names are left out, so they stay unset and do not become empty variables.
  for (const QByteArray& name : keep)
    if (qEnvironmentVariableIsSet(name.constData())) kept.append({name, qgetenv(name.constData())});
  ::clearenv();
  ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
  for (const auto& [name, value] : kept) ::setenv(name.constData(), value.constData(), 1);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Help is answered before Qt starts and before any setting is read, so it works for any user and
  // with a broken configuration.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  // This has to come before QCoreApplication, which takes plugin paths from the environment.
  // LISTEN_PID and LISTEN_FDS survive it for activatedSocket() further down.
  if (::geteuid() == 0) keepOnlySystemEnvironment();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("orvexproxy-helper"));
  QCoreApplication::setApplicationVersion(
      QString::fromUtf8(orvex::build::kVersion.data(), qsizetype(orvex::build::kVersion.size())));
  const QStringList arguments = QCoreApplication::arguments();
  const bool root = ::geteuid() == 0;
  QString socketPath = argumentAfter(arguments, QStringLiteral("--socket"));
  if (socketPath.isEmpty()) socketPath = orvex::helper::kDefaultSocketPath;
  // The lift comes before the configuration is read, so a faulty settings file cannot keep root
  // from removing the block.
  if (arguments.contains(QStringLiteral("--lift"))) return liftAsRoot(socketPath);

  QString configPath = argumentAfter(arguments, QStringLiteral("--config"));
  if (configPath.isEmpty()) configPath = orvex::helper::kDefaultConfigPath;
  QString problem;
  const std::optional<orvex::helper::HelperConfig> config =
      orvex::helper::readHelperConfig(configPath, uint(::geteuid()), &problem);
  if (!config) {
    std::fprintf(stderr, "orvexproxy-helper: %s\n", qPrintable(problem));
    return 1;
  }

  orvex::helper::HelperOptions options;
  options.listenDescriptor = activatedSocket();
  options.socketPath = socketPath;
  QString group = argumentAfter(arguments, QStringLiteral("--allow-group"));
  // The command line wins over the configuration file.
  if (group.isEmpty()) group = config->allowGroup;
  if (!group.isEmpty()) {
    // A group name that does not resolve stops the start, so a misspelt name shows at once and not
    // later as refused users.
    const ::group* entry = ::getgrnam(group.toLocal8Bit().constData());
    if (!entry) {
      std::fprintf(stderr, "orvexproxy-helper: there is no group \"%s\".\n", qPrintable(group));
      return 1;
    }
    options.access.allowedGroup = quint32(entry->gr_gid);
  }
  const QString idle = argumentAfter(arguments, QStringLiteral("--idle-exit"));
  if (!idle.isEmpty()) {
    bool ok = false;
    const int seconds = idle.toInt(&ok);
    // Whole seconds up to one day: "90" is taken, while "0", "2m" and "86401" end the start with
    // an error.
    if (!ok || seconds < 1 || seconds > 86400) {
      std::fputs("orvexproxy-helper: --idle-exit takes 1 to 86400 seconds.\n", stderr);
      return 1;
    }
    options.idleExit = std::chrono::seconds(seconds);
  } else if (options.listenDescriptor >= 0) {
    // Started by its socket: systemd starts it again at the next knock.
    options.idleExit = std::chrono::seconds(60);
  }

  // The folder is made only when root opens the default socket itself. A descriptor from systemd
  // or another path needs no /run/orvexproxy from here.
  if (root && options.listenDescriptor < 0 && socketPath == orvex::helper::kDefaultSocketPath) {
    ::mkdir("/run/orvexproxy", 0755);
    // The result of mkdir is not looked at, because the folder may exist already; this check
    // decides instead. The link test is separate since isDir() follows links and would accept one
    // that points to a folder.
    const QFileInfo runFolder(QStringLiteral("/run/orvexproxy"));
    if (runFolder.isSymLink() || !runFolder.isDir() || runFolder.ownerId() != 0) {
      std::fputs("orvexproxy-helper: /run/orvexproxy is not root's own folder.\n", stderr);
      return 1;
    }
  }

  orvex::LinuxSingBoxOptions engineOptions;
  engineOptions.applicationDirectory = QFileInfo(config->singBoxPath).absolutePath();
  engineOptions.executable = config->singBoxPath;
  // The engine is the configured file or none: a sing-box elsewhere on the PATH is not picked up.
  engineOptions.searchPath = false;
  engineOptions.missingExecutableMessage = QStringLiteral(
      "sing-box not found beside orvexproxy-helper (or at the "
      "path in its configuration file).");
  engineOptions.stateDirectory = orvex::helper::engineStateDirectory(root);
  // Only the parent of the state directory is created here, which is why the path is cut by one
  // level.
  if (root && !QDir().mkpath(QFileInfo(engineOptions.stateDirectory).absolutePath())) {
    std::fputs("orvexproxy-helper: cannot create the engine's folder.\n", stderr);
    return 1;
  }
  auto engine = std::make_unique<orvex::VpnEngineLinux>(engineOptions);
  auto killSwitch = std::make_unique<orvex::NftKillSwitchBackend>(orvex::NftKillSwitchBackend::Options{});
  orvex::helper::HelperService service(options, std::move(engine), std::move(killSwitch));
  QString error;
  if (!service.listen(&error)) {
    std::fprintf(stderr, "orvexproxy-helper: cannot listen at %s: %s\n", qPrintable(socketPath), qPrintable(error));
    return 1;
  }
  // Connecting after listen() is early enough: the idle timer may already be counting, but it can
  // fire only once app.exec() runs the event loop.
  QObject::connect(&service, &orvex::helper::HelperService::idle, &app, &QCoreApplication::quit);
  orvex::quitOnTerminationSignals();
  // Every quit through the application, the idle one included, passes shutDown(), which ends the
  // engine while the application object still exists.
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &service, &orvex::helper::HelperService::shutDown);
  std::fprintf(stderr, "orvexproxy-helper: listening at %s\n",
               options.listenDescriptor >= 0 ? "the socket systemd passed" : qPrintable(socketPath));
  return app.exec();
}

#include "vpn/engine/singbox_driver.h"

#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "core/logging.h"
#include "core/one_shot.h"

namespace orvex {

namespace detail {

// The outcome of one start: the first of "started", a failure, or the time limit.
class StartWatch : public OneShot {
 public:
  using OneShot::OneShot;
  void succeed() { fire(); }
  void fail(const QString& text) {
    if (fired()) return;
    failure = text;
    fire();
  }
  // A stop or a newer start overtook this one while it waited for the start line.
  void cancel() {
    if (fired()) return;
    cancelled = true;
    fire();
  }
  std::optional<QString> failure;
  bool cancelled = false;
};

// One launched sing-box process with its output splitters.
class SingBoxRun : public QObject {
 public:
  explicit SingBoxRun(QObject* parent) : QObject(parent), process(new QProcess(this)) {}
  QProcess* process;
  singbox::LineSplitter out;
  singbox::LineSplitter err;
  QPointer<StartWatch> watch;
};

}  // namespace detail

using detail::SingBoxRun;
using detail::StartWatch;

namespace {

// Ends at once the wait of a launched start for its start line: a stop or a newer start overtook
// it. From the event loop, so that the start does not end inside its canceller.
void cancelWaitingStart(SingBoxRun* run) {
  if (!run || !run->watch) return;
  QTimer::singleShot(0, run->watch.data(), [watch = run->watch] { watch->cancel(); });
}

// sing-box's name for its standard input as the configuration's source.
QString standardInputName() {
  return QStringLiteral("stdin");
}

}  // namespace

SingBoxDriver::SingBoxDriver(std::unique_ptr<SingBoxSystem> system, std::shared_ptr<CommandRunner> runner,
                             QObject* parent)
    : QObject(parent), _system(std::move(system)), _runner(std::move(runner)) {}

SingBoxDriver::~SingBoxDriver() {
  if (_run && _run->process->state() != QProcess::NotRunning) {
    // Leaving sing-box behind would leave it writing into a closed pipe; end it the way stop does.
    _run->process->disconnect();
    _system->endProcessNow(_run->process);
  }
  _removeConfig();
}

QString SingBoxDriver::configPath() const {
  if (_system->configOnStandardInput() || _system->configDirectory().isEmpty()) return {};
  return QDir(_system->configDirectory()).filePath(singbox::kConfigFileName);
}

qint64 SingBoxDriver::processId() const {
  return _run && _run->process->state() == QProcess::Running ? _run->process->processId() : 0;
}

QCoro::Task<QString> SingBoxDriver::status() {
  // An explicit copy: QCoro 0.8 moves from a plain lvalue given to co_return.
  co_return QString(_status);
}

QCoro::Task<std::optional<singbox::Version>> SingBoxDriver::_versionOf(QString executable) {
  const QFileInfo info(executable);
  const QString key = info.canonicalFilePath();
  const auto cached = _versions.constFind(key);
  if (cached != _versions.constEnd() && cached->size == info.size() && cached->modified == info.lastModified())
    co_return std::optional<singbox::Version>(cached->version);

  std::optional<singbox::Version> version;
  QProcess probe;
  probe.setProcessChannelMode(QProcess::SeparateChannels);
  probe.setStandardInputFile(QProcess::nullDevice());
  const QStringList arguments{QStringLiteral("version")};
  if (co_await qCoro(&probe).start(executable, arguments, QIODevice::ReadOnly, std::chrono::seconds(5))) {
    if (co_await qCoro(&probe).waitForFinished(std::chrono::seconds(5)))
      version = singbox::parseVersion(probe.readAllStandardOutput());
    else
      probe.kill(), probe.waitForFinished(1000);
  }
  _logVersion(version);
  // A probe that failed once (a slow first run under a virus scan) is asked again next time:
  // remembering the failure would write the legacy inbound for every later start.
  if (version)
    _versions.insert(key, CachedVersion{info.size(), info.lastModified(), version});
  else
    _versions.remove(key);
  co_return version;
}

void SingBoxDriver::_logVersion(const std::optional<singbox::Version>& version) const {
  const QString text = version ? version->toString() : QStringLiteral("unknown");
  qCDebug(lcEngine).noquote() << _system->logTag() + QStringLiteral(" sing-box version ") + text;
}

QByteArray SingBoxDriver::_desktopConfig(const QString& configJson, bool ruleActions) {
  const std::string text = singbox::buildDesktopConfig(
      configJson, singbox::tunInbound(ruleActions, _system->inboundExtras()), ruleActions, _system->routeExtras());
  _mask = singbox::LogMask::forConfigText(text);
  return QByteArray::fromStdString(text);
}

QString SingBoxDriver::_writeDesktopConfig(const QByteArray& text) {
  QString reason;
  if (!singbox::writeOwnerOnlyFile(_system->configDirectory(), singbox::kConfigFileName, text, &reason))
    throw EngineStateError(QStringLiteral("Could not write the VPN configuration file.") +
                           (reason.isEmpty() ? QString() : u' ' + reason));
  return configPath();
}

// Holds the driver's turn and passes it on however the holder ends.
class SingBoxDriver::Turn {
 public:
  explicit Turn(SingBoxDriver& driver) : _driver(&driver) {}
  ~Turn() { pass(); }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
  void pass() {
    if (!_driver) return;
    SingBoxDriver* driver = _driver;
    _driver = nullptr;
    driver->_passTurn();
  }

 private:
  QPointer<SingBoxDriver> _driver;
};

QCoro::Task<> SingBoxDriver::_awaitTurn() {
  if (!_turnTaken) {
    _turnTaken = true;
    co_return;
  }
  OneShot shot;
  _turnWaiters.push_back(&shot);
  co_await waitForShot(&shot);
}

void SingBoxDriver::_passTurn() {
  while (!_turnWaiters.empty()) {
    const QPointer<OneShot> next = _turnWaiters.front();
    _turnWaiters.pop_front();
    if (!next) continue;
    // Handed over from the event loop, so the next holder never runs inside this one's unwinding;
    // the turn stays taken meanwhile, so nobody slips in between.
    QTimer::singleShot(0, next.data(), &OneShot::fire);
    return;
  }
  _turnTaken = false;
}

void SingBoxDriver::_giveUpIfOvertaken(quint64 generation) const {
  if (generation != _generation) throw EngineStartCancelled();
}

QCoro::Task<> SingBoxDriver::start(QString configJson) {
  const quint64 generation = ++_generation;
  cancelWaitingStart(_run);
  co_await _awaitTurn();
  Turn turn(*this);
  _giveUpIfOvertaken(generation);
  co_await _stopInTurn();
  _giveUpIfOvertaken(generation);
  co_await _system->cleanupRoutes(*_runner);
  _giveUpIfOvertaken(generation);

  const QString executable = _system->executablePath();
  if (executable.isEmpty() || !QFileInfo(executable).isFile())
    throw EngineStateError(_system->missingExecutableMessage());
  const auto version = co_await _versionOf(executable);
  _giveUpIfOvertaken(generation);
  const QByteArray configText = _desktopConfig(configJson, singbox::usesRuleActions(version));
  const bool onStandardInput = _system->configOnStandardInput();
  const QString path = onStandardInput ? standardInputName() : _writeDesktopConfig(configText);
  qCDebug(lcEngine).noquote() << _system->logTag() + QStringLiteral(" starting ") + executable +
                                     QStringLiteral(" -c ") + path;

  _tail.clear();
  _tailChanged();
  _status = engine_status::connecting;

  auto* run = new SingBoxRun(this);
  _run = run;
  auto watch = std::make_unique<StartWatch>();
  run->watch = watch.get();
  QProcess* process = run->process;
  process->setProgram(executable);
  process->setArguments({QStringLiteral("run"), QStringLiteral("-c"), path, QStringLiteral("--disable-color")});
  process->setWorkingDirectory(QFileInfo(executable).absolutePath());
  process->setProcessChannelMode(QProcess::SeparateChannels);
  if (!onStandardInput) process->setStandardInputFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::readyReadStandardOutput, run, [this, run] {
    run->out.feed(run->process->readAllStandardOutput(), [this, run](const QString& line) { _onLine(run, line); });
  });
  QObject::connect(process, &QProcess::readyReadStandardError, run, [this, run] {
    run->err.feed(run->process->readAllStandardError(), [this, run](const QString& line) { _onLine(run, line); });
  });
  QObject::connect(process, &QProcess::finished, run, [this, run](int exitCode, QProcess::ExitStatus exitStatus) {
#ifndef Q_OS_WIN
    // Qt reports the signal number of a process that a signal ended; show it the way Dart and Go do.
    if (exitStatus == QProcess::CrashExit && exitCode > 0) exitCode = -exitCode;
#else
    Q_UNUSED(exitStatus);
#endif
    _onExit(run, exitCode);
  });

  // Started, or failed to start; awaited through a one-shot because a sing-box that exits at
  // once can be gone before QCoro's waitForStarted looks.
  auto launched = std::make_unique<OneShot>();
  bool launchFailed = false;
  OneShot* launchShot = launched.get();
  QObject::connect(process, &QProcess::started, launchShot, [launchShot] { launchShot->fire(); });
  QObject::connect(process, &QProcess::errorOccurred, launchShot,
                   [launchShot, &launchFailed](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart || launchShot->fired()) return;
                     launchFailed = true;
                     launchShot->fire();
                   });
  process->start(onStandardInput ? QIODevice::ReadWrite : QIODevice::ReadOnly);
  co_await waitForShot(launchShot);
  launched.reset();
  if (launchFailed) {
    const QString reason = process->errorString();
    if (generation == _generation) co_await _stopInTurn();
    throw EngineLaunchError(reason);
  }
  if (onStandardInput) {
    // sing-box reads to the end of its input before it decodes: the pipe is closed once written.
    process->write(configText);
    process->closeWriteChannel();
  }
  _system->processLaunched(process->processId(), path);
  // From here on a stop may come in and end this process while the start line is awaited.
  turn.pass();

  QTimer limit;
  limit.setSingleShot(true);
  limit.setTimerType(Qt::PreciseTimer);
  StartWatch* rawWatch = watch.get();
  QObject::connect(&limit, &QTimer::timeout, rawWatch, [rawWatch] {
    rawWatch->fail(QStringLiteral("TimeoutException: ") + singbox::kStartTimeoutMessage);
  });
  limit.start(_startLimit);
  co_await waitForShot(rawWatch);
  limit.stop();
  if (rawWatch->cancelled) throw EngineStartCancelled();

  if (rawWatch->failure) {
    const QString excerpt = _tail.excerpt();
    // A newer start owns the engine now; stopping would end its process.
    if (generation == _generation) co_await stop();
    throw EngineStateError(singbox::startFailureMessage(*rawWatch->failure, excerpt));
  }
  if (_run == run && _status == engine_status::connecting) {
    _status = engine_status::connected;
    qCDebug(lcEngine).noquote() << _system->logTag() + QStringLiteral(" tunnel up");
  }
}

void SingBoxDriver::watchExit(QObject* receiver, std::function<void(int exitCode)> onExit) {
  QObject::connect(this, &SingBoxDriver::exitedOnItsOwn, receiver, std::move(onExit));
}

QCoro::Task<std::optional<singbox::Version>> SingBoxDriver::engineVersion() {
  const QString executable = _system->executablePath();
  if (executable.isEmpty() || !QFileInfo(executable).isFile()) co_return std::nullopt;
  co_return co_await _versionOf(executable);
}

void SingBoxDriver::watchLog(QObject* receiver, std::function<void()> onChange) {
  _logWatchers.emplace_back(receiver, std::move(onChange));
}

void SingBoxDriver::_tailChanged() {
  std::erase_if(_logWatchers, [](const auto& watcher) { return watcher.first.isNull(); });
  // A watcher may add another while it runs: call a copy.
  const auto watchers = _logWatchers;
  for (const auto& [receiver, onChange] : watchers)
    if (receiver) onChange();
}

void SingBoxDriver::_onLine(SingBoxRun* run, const QString& printed) {
  if (_run && _run != run) return;
  // Masked before it is kept anywhere: the tail feeds the log page, the clipboard and start errors.
  const QString line = _mask.apply(printed);
  _tail.append(line);
  _tailChanged();
  StartWatch* watch = run->watch;
  if (!watch || watch->fired()) return;
  // Read from the line as printed: a secret that happens to be one of these words is masked in it.
  if (printed.contains(QStringLiteral("sing-box started"))) {
    watch->succeed();
  } else if (printed.contains(QStringLiteral("FATAL")) || printed.contains(QStringLiteral("panic:"))) {
    watch->fail(QStringLiteral("Bad state: sing-box failed: ") + line);
  }
}

void SingBoxDriver::_onExit(SingBoxRun* run, int exitCode) {
  run->out.finish([this, run](const QString& line) { _onLine(run, line); });
  run->err.finish([this, run](const QString& line) { _onLine(run, line); });
  if (_status == engine_status::connecting && run->watch && !run->watch->fired())
    run->watch->fail(QStringLiteral("Bad state: sing-box exited during start (code %1)").arg(exitCode));
  // The exit of a process that a newer start has already replaced says nothing about the engine.
  if (_run && _run != run) return;
  const bool wasUp = _run == run && _status == engine_status::connected;
  if (_status != engine_status::disconnected) {
    qCDebug(lcEngine).noquote() << _system->logTag() + QStringLiteral(" process exited (code %1)").arg(exitCode);
    _status = engine_status::disconnected;
  }
  if (_run == run) _removeConfig();
  if (wasUp) Q_EMIT exitedOnItsOwn(exitCode);
}

QCoro::Task<> SingBoxDriver::stop() {
  ++_generation;
  cancelWaitingStart(_run);
  if (_status != engine_status::disconnected) _status = engine_status::disconnecting;
  co_await _awaitTurn();
  Turn turn(*this);
  co_await _stopInTurn();
}

QCoro::Task<> SingBoxDriver::_stopInTurn() {
  if (_status != engine_status::disconnected) _status = engine_status::disconnecting;
  QPointer<SingBoxRun> run = _run;
  _run = nullptr;
  if (run) {
    co_await _system->endProcess(run->process);
    if (run) run->deleteLater();
  }
  co_await _system->endLeftovers(*_runner);
  co_await _system->cleanupRoutes(*_runner);
  _removeConfig();
  _status = engine_status::disconnected;
}

void SingBoxDriver::_removeConfig() {
  const QString path = configPath();
  if (!path.isEmpty()) QFile::remove(path);
}

}  // namespace orvex

#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace orvex {

namespace instance {

// What a launch does next, from what it found.
enum class Step {
  run,     // it holds the guard: it is the running client
  leave,   // the running client answered and was asked to show its window
  wait,    // another process holds the guard but did not answer yet (it may still be starting)
  giveUp,  // it waited as long as it will: it leaves without becoming a second client
};
// `holdsGuard`: this launch holds the lock (Linux) or the mutex (Windows); `handedOver`: the running
// client answered; `timeUp`: the launch has waited its whole patience.
Step nextStep(bool holdsGuard, bool handedOver, bool timeUp);

// What a later launch writes to the running client, and what the running client answers.
inline constexpr char kShowRequest[] = "show\n";
inline constexpr char kShowAnswer[] = "ok\n";

// Windows: the mutex in the session's own namespace that makes a client the running one, and the
// pipe (its name without the \\.\pipe\ prefix) on which it listens. The user's SID and the session
// keep two people's, and one person's two sessions', clients apart; the integrity level keeps the
// elevated client's names apart from any that the user's unelevated programs make.
struct WindowsNames {
  QString mutex;
  QString pipe;
  bool operator==(const WindowsNames&) const = default;
};
WindowsNames windowsNames(const QString& userSid, quint32 session, quint32 integrityRid);
// "low", "medium", "high", "system", or "il" and the number for any other level.
QString integrityName(quint32 integrityRid);
// The mutex's security: owned by and open to SYSTEM and the Administrators group only (an
// unelevated token holds that group for deny only), protected from inheritance, and from high
// integrity on labelled so that a lower level may not write to it.
QString windowsGuardSddl(quint32 integrityRid);

// What creating the mutex found.
enum class GuardObject {
  created,       // a new one: this launch made it
  existing,      // a client of this user at this level made it (owned by the Administrators or SYSTEM): opened
  someoneElses,  // there, but not to be opened by this client, or owned by someone else: not one of ours
  failed,        // the system refused for another reason
};
// `ownerSid`: the owner of the object that was opened, as a SID string.
GuardObject guardObject(bool gotHandle, bool alreadyExisted, bool accessDenied, const QString& ownerSid);

// Linux: the verified per-user folder, and the lock file and socket in it.
struct PosixPlace {
  QString folder;
  QString lock;
  QString socket;
  bool operator==(const PosixPlace&) const = default;
};
PosixPlace posixPlace(const QString& folder);

}  // namespace instance

// The per-system half of the guard: a lock held for the process's life, and the way a later launch
// reaches the running client.
class InstanceGuard {
 public:
  virtual ~InstanceGuard() = default;
  // Prepares the guard; the text says why it cannot be used (empty when it can).
  virtual QString setUp() = 0;
  // Takes the guard when nobody holds it; once taken it is held until the process ends.
  virtual bool tryHold() = 0;
  // Asks the running client to show its window, waiting at most `limit` for its answer. A
  // connection whose answer is late is kept for the next call, so one launch asks only once.
  virtual bool handOver(std::chrono::milliseconds limit) = 0;
  // The name the running client listens on.
  virtual QString serverName() const = 0;
  // Called with the guard held: clears what a client that ended without cleaning up left.
  virtual void clearLeftovers() {}
};

std::unique_ptr<InstanceGuard> platformInstanceGuard();

struct SingleInstanceOptions {
  // How long one hand-over waits for the answer.
  std::chrono::milliseconds answerLimit{2000};
  // How long a later launch keeps trying a running client that does not answer yet.
  std::chrono::milliseconds patience{60000};
};

// Keeps one client per user: the first launch holds the guard and listens, a later launch hands
// over to it (the running one raises its window) and leaves. A later launch that cannot reach the
// running client waits for it and never runs beside it.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(std::unique_ptr<InstanceGuard> guard = platformInstanceGuard(),
                          SingleInstanceOptions options = SingleInstanceOptions(), QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process is now the running client; false when it is to leave, with exitCode().
  bool claim();
  // 0 after a hand-over; 1 when the guard could not be set up or the running client never answered.
  int exitCode() const { return _exitCode; }

 Q_SIGNALS:
  // A later launch asked the running client to show its window.
  void activationRequested();

 private:
  bool _becomeTheClient();
  void _onConnection();

  std::unique_ptr<InstanceGuard> _guard;
  SingleInstanceOptions _options;
  std::unique_ptr<QLocalServer> _server;
  int _exitCode = 0;
};

}  // namespace orvex

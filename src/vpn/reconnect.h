#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <vector>

namespace orvex {

// How soon the client tries again after the tunnel dropped without the user asking.
struct ReconnectSchedule {
  // The waits before the first attempts, in order; every later attempt waits `steady`.
  std::vector<std::chrono::milliseconds> delays{std::chrono::seconds(1), std::chrono::seconds(2),
                                                std::chrono::seconds(5), std::chrono::seconds(10),
                                                std::chrono::seconds(30)};
  std::chrono::milliseconds steady{std::chrono::seconds(60)};
  // A drop this soon after the tunnel came up counts as a quick one...
  std::chrono::milliseconds quickDropWindow{std::chrono::seconds(10)};
  // ...and this many quick drops in a row end the retries: something keeps killing the tunnel.
  int quickDropsToStop = 2;

  // The wait before attempt `attempt` (1 for the first).
  std::chrono::milliseconds delayBefore(int attempt) const;
};

// The rules of reconnecting, over plain times, with no timer of its own.
class ReconnectPolicy {
 public:
  using Clock = std::chrono::steady_clock;

  enum class Verdict {
    retry,          // try again after `delay`
    stopRepeating,  // the tunnel keeps dropping right after it comes up
    stopRefused,    // the backend refused the account (signed out, no plan): trying again cannot help
  };
  struct Decision {
    Verdict verdict = Verdict::retry;
    std::chrono::milliseconds delay{0};
    int attempt = 0;
    bool operator==(const Decision&) const = default;
  };

  explicit ReconnectPolicy(ReconnectSchedule schedule = {}) : _schedule(std::move(schedule)) {}

  // The tunnel is up (the user's connect, a launch connect or an attempt of ours).
  void tunnelUp(Clock::time_point now);
  // The tunnel dropped without the user asking.
  Decision dropped(Clock::time_point now);
  // An attempt ended without a tunnel; `refused` when the backend refused the account itself.
  Decision attemptFailed(bool refused);
  // The user ended the session: the next drop starts afresh.
  void reset();

  const ReconnectSchedule& schedule() const { return _schedule; }

 private:
  Decision _next();

  ReconnectSchedule _schedule;
  std::optional<Clock::time_point> _upAt;
  int _attempt = 0;
  int _quickDrops = 0;
};

// The retries of one dropped session: the policy and the timer of the next attempt. The VPN
// service owns one and makes the attempts when it says one is due.
class Reconnector : public QObject {
  Q_OBJECT

 public:
  explicit Reconnector(QObject* parent = nullptr);

  void setSchedule(ReconnectSchedule schedule) { _policy = ReconnectPolicy(std::move(schedule)); }
  // Retrying: an attempt is waited for or under way.
  bool active() const { return _active; }
  // The attempt under way, or the one waited for; 0 when not retrying.
  int attempt() const { return _active ? _attempt : 0; }

  void tunnelUp();
  // Begins (or goes on with) the retries unless the policy says stop; returns its decision.
  ReconnectPolicy::Decision dropped();
  ReconnectPolicy::Decision attemptFailed(bool refused);
  // Ends the retries at once; true when they were running. `userEnded` also forgets the session.
  bool stop(bool userEnded);
  // The attempt waited for is made now (a network came up); the waits after it stay as they were.
  bool hurry();

 Q_SIGNALS:
  void attemptDue();
  void activeChanged();

 private:
  void _follow(const ReconnectPolicy::Decision& decision);
  void _setActive(bool active);

  ReconnectPolicy _policy;
  QTimer _timer;
  bool _active = false;
  int _attempt = 0;
};

}  // namespace orvex

#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "auth/auth_service.h"
#include "core/one_shot.h"
#include "router/app_router.h"
#include "support/fake_kill_switch_backend.h"
#include "support/vpn_test_support.h"
#include "vpn/killswitch/kill_switch.h"
#include "vpn/vpn_service.h"

class QQmlEngine;

namespace orvex::test {

// A signed-out session whose sign-in operations answer what the test scripted. A request can be
// held open with `gate` to observe the screen while it waits.
class ScriptedSignIn : public AuthService {
 public:
  AuthStatus status() const override { return _status; }
  bool signingIn() const override { return false; }
  const std::optional<AppUser>& currentUser() const override { return _user; }
  QCoro::Task<> restoreSession() override { co_return; }
  QCoro::Task<> refreshProfile() override { co_return; }
  QCoro::Task<> signOut() override { co_return; }

  QCoro::Task<> signInWithTelegram() override;
  QCoro::Task<> requestEmailCode(QString email) override;
  QCoro::Task<> signInWithEmailCode(QString email, QString code) override;
  void cancelTelegramSignIn() override;

  int telegramCalls = 0;
  int telegramCancels = 0;
  // What the sign-in reports of its link before it waits: nothing unless set.
  std::optional<std::pair<QString, bool>> telegramLink;
  QStringList codeRequests;
  QStringList codeSignIns;
  // Telegram: "" succeeds, "plain" raises a failure without a message, anything else an
  // ApiException with that text.
  QString telegramFailure = QStringLiteral("plain");
  QPointer<OneShot> gate;

 private:
  QCoro::Task<> _wait();
  AuthStatus _status = AuthStatus::signedOut;
  std::optional<AppUser> _user;
  bool _telegramCancelled = false;
};

// The services the two screens read, published to QML as the root publishes them: settings, a
// scripted sign-in, the router, and a real VPN service over a fake backend and engine. The
// servers screen measures through a scripted latency source. One per QML engine: the engine's
// singletons keep the services they were first given.
class ScreensHarness : public QObject {
  Q_OBJECT
 public:
  // Its services, for the QML that `engine` loads.
  void publishTo(QQmlEngine& engine);
  SettingsService& settings() { return *_settings.settings; }
  ScreensHarness();
  ~ScreensHarness() override;

  Q_INVOKABLE void setBackendFails(bool fails);
  // Telegram outcome: see ScriptedSignIn::telegramFailure.
  Q_INVOKABLE void setTelegramFailure(const QString& failure);
  // The link the next Telegram sign-in reports, and whether the system opened it.
  Q_INVOKABLE void setTelegramLink(const QString& link, bool opened) { _auth.telegramLink = {{link, opened}}; }
  Q_INVOKABLE int telegramCancels() const { return _auth.telegramCancels; }
  Q_INVOKABLE QString clipboardText() const;
  Q_INVOKABLE void holdSignIn();
  Q_INVOKABLE void releaseSignIn();
  Q_INVOKABLE int telegramCalls() const { return _auth.telegramCalls; }
  Q_INVOKABLE QStringList codeRequests() const { return _auth.codeRequests; }
  Q_INVOKABLE QStringList codeSignIns() const { return _auth.codeSignIns; }
  // Brings the tunnel up (fake engine) and holds the next configuration fetch, so a server change
  // stays in its switching phase until releaseBackend().
  Q_INVOKABLE void connectAndHoldBackend();
  Q_INVOKABLE void releaseBackend();
  Q_INVOKABLE int measureCalls() const { return _measureCalls; }
  // A block left by a crashed run, kept at start (kill switch and auto-connect on) while the
  // session could not be restored.
  Q_INVOKABLE void keepBlockFromACrash();
  Q_INVOKABLE bool blockInstalled() const { return _killSwitchBackend->installed; }

  // Latency the scripted source answers for an option; absent options fail.
  QHash<QString, int> latencies;
  QCoro::Task<std::optional<int>> scriptedPing(QString tag);

 private:
  FakeVpnApi _api;
  FakeVpnEngine _engine;
  TestSettings _settings;
  ScriptedSignIn _auth;
  std::unique_ptr<AppRouter> _router;
  std::unique_ptr<VpnService> _vpn;
  FakeKillSwitchBackend* _killSwitchBackend = nullptr;
  std::unique_ptr<KillSwitch> _killSwitch;
  std::unique_ptr<OneShot> _signInGate;
  std::unique_ptr<OneShot> _backendGate;
  int _measureCalls = 0;
};

}  // namespace orvex::test

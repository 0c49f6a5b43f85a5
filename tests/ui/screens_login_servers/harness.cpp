/*
 * Scripts the backend side of the login and servers screens. Sign-in calls are recorded first,
 * then wait on an optional gate, and only afterwards throw or finish as scripted, so a test can
 * look at the screen in between. The harness owns the gates and lends them to the sign-in and the
 * fake API; hold before the action, release afterwards. publishTo() hands the same service objects
 * to QML that the setters here alter.
 */
#include "harness.h"
#include <QClipboard>
#include <QGuiApplication>

#include <QTimer>

#include <stdexcept>

#include "api/api_exception.h"
#include "app/qml_services.h"
#include "screens/servers/servers_measurement.h"

namespace orvex::test {

QCoro::Task<> ScriptedSignIn::_wait() {
  // Without a gate, or with one that has already fired, the sign-in goes on without waiting.
  if (gate && !gate->fired()) {
    QPointer<OneShot> waitOn = gate;
    co_await waitForShot(waitOn.data());
  }
}

QCoro::Task<> ScriptedSignIn::signInWithTelegram() {
  ++telegramCalls;
  // Clears a cancel from an earlier attempt. A cancel during the wait sets it again, but does not
  // fire the gate, so it is noticed only once the wait ends.
  _telegramCancelled = false;
  if (telegramLink) Q_EMIT telegramLinkTried(telegramLink->first, telegramLink->second);
  co_await _wait();
  if (_telegramCancelled) throw TelegramSignInCancelled();
  if (telegramFailure == QStringLiteral("plain")) throw std::runtime_error("no telegram here");
  if (!telegramFailure.isEmpty()) throw ApiException(telegramFailure);
}

void ScriptedSignIn::cancelTelegramSignIn() {
  ++telegramCancels;
  _telegramCancelled = true;
}

QString ScreensHarness::clipboardText() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text() : QString();
}

QCoro::Task<> ScriptedSignIn::requestEmailCode(QString email) {
  codeRequests.append(email);
  co_await _wait();
  if (!email.contains(QLatin1Char('@'))) throw ApiException(QStringLiteral("Enter a valid e-mail address."));
}

QCoro::Task<> ScriptedSignIn::signInWithEmailCode(QString email, QString code) {
  codeSignIns.append(email + QLatin1Char('/') + code);
  co_await _wait();
  if (code.isEmpty()) throw ApiException(QStringLiteral("Enter the code from the e-mail."));
}

ScreensHarness::ScreensHarness() {
  _router = std::make_unique<AppRouter>(&_auth);
  _vpn = std::make_unique<VpnService>(_api, *_settings.settings, _engine);
  auto backend = std::make_unique<FakeKillSwitchBackend>();
  // Keeps a plain pointer before ownership moves into the kill switch; it must not be used after
  // _killSwitch is gone.
  _killSwitchBackend = backend.get();
  _killSwitch =
      std::make_unique<KillSwitch>(*_settings.settings, *_vpn, std::move(backend), QStringLiteral("203.0.113.7"));
}

ScreensHarness::~ScreensHarness() = default;

void ScreensHarness::publishTo(QQmlEngine& engine) {
  QmlServices services;
  services.publish<SettingsService>(_settings.settings.get());
  services.publish<AuthService>(&_auth);
  services.publish<AppRouter>(_router.get());
  services.publish<VpnService>(_vpn.get());
  services.publish<KillSwitch>(_killSwitch.get());
  VpnService* vpn = _vpn.get();
  services.provide(LatencySource{[vpn] { return vpn->selectorOptions(); }, [vpn] { return vpn->prefetchServers(); },
                                 [this](QString tag) { return scriptedPing(std::move(tag)); }});
  services.attachTo(engine);
}

QCoro::Task<std::optional<int>> ScreensHarness::scriptedPing(QString tag) {
  ++_measureCalls;
  // A missing tag yields nullopt, yet the call has already been counted.
  const auto found = latencies.constFind(tag);
  if (found == latencies.constEnd()) co_return std::nullopt;
  co_return *found;
}

void ScreensHarness::setBackendFails(bool fails) {
  _api.failure = fails ? std::make_exception_ptr(ApiException(QStringLiteral("Backend is down"))) : nullptr;
}

void ScreensHarness::keepBlockFromACrash() {
  runTask(_settings.settings->setKillSwitch(true));
  runTask(_settings.settings->setAutoConnect(true));
  // The settings and the installed flag are in place before adoptLeftover() runs, as they would be
  // after a crash.
  _killSwitchBackend->installed = true;
  runTask(_killSwitch->adoptLeftover());
}

void ScreensHarness::setTelegramFailure(const QString& failure) {
  _auth.telegramFailure = failure;
}

void ScreensHarness::holdSignIn() {
  _signInGate = std::make_unique<OneShot>();
  _auth.gate = _signInGate.get();
}

void ScreensHarness::releaseSignIn() {
  if (_signInGate) _signInGate->fire();
}

void ScreensHarness::connectAndHoldBackend() {
  runTask(_vpn->connect());
  // Set after connect() has finished, so the gate cannot hold up the connection itself.
  _backendGate = std::make_unique<OneShot>();
  _api.gate = _backendGate.get();
}

void ScreensHarness::releaseBackend() {
  if (_backendGate) _backendGate->fire();
}

}  // namespace orvex::test

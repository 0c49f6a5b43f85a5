#include "support/client_fixture.h"

#include "core/qml_registry.h"
#include "settings/start_at_login_setting.h"

#include <QCoro/QCoroQml>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QTest>

#include "app/root_app.h"
#include "platform/external_link.h"
#include "platform/platform_stores.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "support/await.h"
#include "support/quick_find.h"
#include "ui/font_loader.h"
#include "vpn/engine/vpn_engine.h"
#include "vpn/vpn_service.h"

namespace orvex::test {

ClientFixture::ClientFixture() = default;
ClientFixture::~ClientFixture() = default;

void ClientFixture::setUpClient(const QString& keychainService) {
  QCoro::Qml::registerTypes();
  loadAppFonts();
  useKeychain(keychainService);
}

void ClientFixture::useKeychain(const QString& service) {
  _secure = std::make_unique<KeychainSecureStore>(service);
}

void ClientFixture::startClient(Boot boot) {
  _preferences = std::make_unique<PreferencesStore>(_dir.filePath(QStringLiteral("prefs.ini")));
  if (!boot.language.isEmpty()) runTask(_preferences->setString(QStringLiteral("settings.language"), boot.language));
  PlatformStores::preferences = _preferences.get();
  PlatformStores::secure = _secure.get();
  if (boot.engine) {
    _engine = boot.engine();
    QVERIFY2(_engine, "no engine for the client");
  }
  if (!boot.openUrl) boot.openUrl = [](QString) -> QCoro::Task<bool> { co_return true; };
  AppServices services = AppServices::create(std::move(boot.openUrl), *_preferences, _backend.apiBaseUrl());
  if (boot.launcher) {
    ExternalLinks::setLauncher(boot.launcher);
    _ownLauncher = true;
  }
  auto vpn = _engine ? std::make_unique<VpnService>(*services.api, *services.settings, *_engine)
                     : std::make_unique<VpnService>(*services.api, *services.settings);
  // The settings row's entry is recorded, never made on the machine that runs the test.
  _startAtLogin = std::make_unique<StartAtLoginSetting>(
      *services.settings, [this](bool on) -> QCoro::Task<std::optional<QString>> {
        startAtLoginEntries.append(on);
        co_return std::nullopt;
      });
  QmlInstance<StartAtLoginSetting>::current = _startAtLogin.get();
  _app = std::make_unique<VuzevAvoApp>(std::move(services), std::move(vpn));
  QVERIFY(_app->run());
  QVERIFY(window());
}

void ClientFixture::shutDownClient() {
  if (_ownLauncher) ExternalLinks::setLauncher({});
  _ownLauncher = false;
  _app.reset();
  QmlInstance<StartAtLoginSetting>::current = nullptr;
  _startAtLogin.reset();
  _engine.reset();
  PlatformStores::preferences = nullptr;
  PlatformStores::secure = nullptr;
  _preferences.reset();
  QFile::remove(_dir.filePath(QStringLiteral("prefs.ini")));
}

QQuickWindow* ClientFixture::window() const {
  return _app ? _app->window() : nullptr;
}

QObject* ClientFixture::waitFor(const QString& name, int timeoutMs) {
  return waitForNamed(window(), name, timeoutMs);
}

QString ClientFixture::textOf(const QString& name) {
  return textOfNamed(window(), name);
}

bool ClientFixture::waitForText(const QString& name, const QString& expected, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!deadline.hasExpired()) {
    if (textOf(name) == expected) return true;
    QTest::qWait(50);
  }
  return false;
}

void ClientFixture::saveShot(const QString& folder, const QString& name, int settleMs) {
  if (folder.isEmpty()) return;
  QTest::qWait(settleMs);  // let the page and sheet transitions finish
  QDir().mkpath(folder);
  const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  QVERIFY2(window()->grabWindow().save(file), qPrintable(file));
}

ShotRun::ShotRun(const QString& prefix)
    : folder(qEnvironmentVariable(qPrintable(prefix + QStringLiteral("_SHOTS")))),
      russian(qEnvironmentVariable(qPrintable(prefix + QStringLiteral("_LANGUAGE"))) == QStringLiteral("ru")) {}

QString ShotRun::said(const char* english, const char* russianText) const {
  return russian ? QString::fromUtf8(russianText) : QString::fromUtf8(english);
}

}  // namespace orvex::test

#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

#include "app/app_services.h"
#include "support/dev_backend_process.h"

class QQuickItem;
class QQuickWindow;

namespace orvex {
class AppRouter;
class KeychainSecureStore;
class PreferencesStore;
class SettingsService;
class UrlLauncher;
class VpnEngine;
class VuzevAvoApp;
}  // namespace orvex

namespace orvex::test {

// The whole client in the test's process, on preferences in a folder of the test's own, against
// the stand-in backend in a process of its own. A QTest class derives from it beside QObject.
class ClientFixture {
 public:
  struct Boot {
    // Stored before the start; empty leaves the client to choose.
    QString language;
    // Null leaves the client its platform engine, for a test that never connects.
    std::function<std::unique_ptr<VpnEngine>()> engine;
    // Null: every link counts as opened.
    UrlOpener openUrl;
    // How links in the client go to the system; null leaves the desktop's.
    std::shared_ptr<UrlLauncher> launcher;
  };

  ClientFixture();
  ~ClientFixture();

 protected:
  // For initTestCase, before the backend and the client start: QML types, fonts, the keychain entry.
  void setUpClient(const QString& keychainService);
  // The keychain entry the next start uses, so that one run's session does not leak into the next.
  void useKeychain(const QString& service);
  void startClient(Boot boot);
  // Also drops the preferences, so that the next start meets a fresh install.
  void shutDownClient();

  QQuickWindow* window() const;
  VuzevAvoApp& app() { return *_app; }
  // The running client's router and settings; null before the start.
  AppRouter* router() const;
  SettingsService* settings() const;
  QObject* waitFor(const QString& name, int timeoutMs = 15000);
  QString textOf(const QString& name);
  bool waitForText(const QString& name, const QString& expected, int timeoutMs = 20000);
  // With `folder` set, saves what the window shows as <folder>/<name>.png.
  void saveShot(const QString& folder, const QString& name, int settleMs);

  // As a person would: scroll the named item into view, wait until it has come to rest inside
  // the window (pages and sheets slide in), then click it or type into it.
  std::optional<QPointF> settledCentre(const QString& name);
  bool click(const QString& name);
  bool type(const QString& name, const QString& text);
  // The login screen's e-mail path, with the code the stand-in backend sent; true once home shows.
  bool signInWithEmail(const QString& email);
  // From wherever the shell shows: the profile tab's sign-out; true once the login screen shows.
  bool signOutFromProfile();
  // Every shown text, in the window and its popups, that does not show all of its words (cut
  // with an ellipsis or at a line limit), as "text (object name)".
  QStringList truncatedTexts() const;

  void bringIntoView(QQuickItem* item);

  DevBackendProcess _backend;
  QTemporaryDir _dir;
  // What the settings row "Start at login" asked the system for, in order.
  QList<bool> startAtLoginEntries;

 private:
  std::unique_ptr<PreferencesStore> _preferences;
  std::unique_ptr<KeychainSecureStore> _secure;
  std::unique_ptr<VuzevAvoApp> _app;
  std::unique_ptr<VpnEngine> _engine;
};

// A walk as tests/ui/screenshots.sh runs it: <prefix>_SHOTS names a folder for what the window
// shows, <prefix>_LANGUAGE=ru runs the walk in Russian.
struct ShotRun {
  explicit ShotRun(const QString& prefix);
  QString language() const { return russian ? QStringLiteral("ru") : QStringLiteral("en"); }
  QString said(const char* english, const char* russianText) const;

  const QString folder;
  const bool russian;
};

}  // namespace orvex::test

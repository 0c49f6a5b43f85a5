/*
 * Runs the whole client inside a test process and drives it through its own window. A test sets up
 * the secure store, starts the client on top of it, and shuts the client down before starting
 * another. The input helpers build on one another: an item is found by name, scrolled into view,
 * watched until it stops moving, clicked, and then typed into. The sign-in and sign-out flows
 * chain these helpers and log the step that failed. Waits keep the event loop turning, so the app
 * goes on working while a test blocks.
 */
#include "support/client_fixture.h"

#include <QCoro/QCoroQml>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

#include "app/root_app.h"
#include "platform/external_link.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "router/app_router.h"
#include "settings/settings_service.h"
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

// The app is given a bare pointer to this store, so set it before startClient and replace it only
// while no client is running.
void ClientFixture::useKeychain(const QString& service) {
  _secure = std::make_unique<KeychainSecureStore>(service);
}

void ClientFixture::startClient(Boot boot) {
  _preferences = std::make_unique<PreferencesStore>(_dir.filePath(QStringLiteral("prefs.ini")));
  // Stored before the app is built, so the app finds the language already there; an empty one
  // leaves the preference unset.
  if (!boot.language.isEmpty()) runTask(_preferences->setString(QStringLiteral("settings.language"), boot.language));
  if (boot.engine) {
    _engine = boot.engine();
    QVERIFY2(_engine, "no engine for the client");
  }
  AppSeams seams;
  seams.preferences = _preferences.get();
  seams.secure = _secure.get();
  // Without an override, links are reported as opened and nothing is launched.
  seams.openUrl = boot.openUrl ? std::move(boot.openUrl) : [](QString) -> QCoro::Task<bool> { co_return true; };
  seams.apiBaseUrl = _backend.apiBaseUrl();
  seams.engine = _engine.get();
  // The settings row's entry is recorded, never made on the machine that runs the test.
  seams.startAtLogin = [this](bool on) -> QCoro::Task<std::optional<QString>> {
    startAtLoginEntries.append(on);
    co_return std::nullopt;
  };
  seams.launcher = boot.launcher;
  _app = std::make_unique<VuzevAvoApp>(AppServices::create(std::move(seams)));
  QVERIFY(_app->run());
  QVERIFY(window());
}

// Teardown order matters: the app goes first because it was handed bare pointers to the engine and
// the preferences. The secure store is kept, so a later startClient in the same test gets the same
// one, but with a fresh preferences file.
void ClientFixture::shutDownClient() {
  _app.reset();
  _engine.reset();
  _preferences.reset();
  QFile::remove(_dir.filePath(QStringLiteral("prefs.ini")));
}

AppRouter* ClientFixture::router() const {
  return _app ? _app->services().router.get() : nullptr;
}

SettingsService* ClientFixture::settings() const {
  return _app ? _app->services().settings.get() : nullptr;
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

// Wants an exact match, polled every 50 ms; a timeout of 0 returns false without looking at the
// text.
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

void ClientFixture::bringIntoView(QQuickItem* item) {
  QQuickItem* flickable = item->parentItem();
  while (flickable && !flickable->inherits("QQuickFlickable")) flickable = flickable->parentItem();
  if (!flickable) return;
  // The bottom bar floats over the pages' last 100 px or so: a centre there is not reachable.
  const QRectF seen = flickable->mapRectToScene(QRectF(0, 0, flickable->width(), flickable->height()))
                          .intersected(QRectF(0, 0, window()->width(), window()->height() - 110));
  // Only the item's centre has to be visible, since that is where clicks land.
  if (seen.contains(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)))) return;
  auto* content = flickable->property("contentItem").value<QQuickItem*>();
  if (!content) return;
  const qreal y = item->mapToItem(content, QPointF(0, item->height() / 2)).y();
  const qreal top = flickable->property("originY").toReal();
  // The outer max keeps the range valid when the content is shorter than the view, as std::clamp
  // needs its low bound no higher than its high one. With origin 0, a view of 600 and content of
  // 2000, the range is 0 to 1400: an item centred at 900 scrolls to 600, and one at 1900 would
  // want 1600 but stops at 1400.
  const qreal most = std::max(top, top + flickable->property("contentHeight").toReal() - flickable->height());
  flickable->setProperty("contentY", std::clamp(y - flickable->height() / 2, top, most));
}

std::optional<QPointF> ClientFixture::settledCentre(const QString& name) {
  auto* item = qobject_cast<QQuickItem*>(waitFor(name));
  if (!item) return std::nullopt;
  bringIntoView(item);
  const auto centreOf = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
  QDeadlineTimer deadline(10000);
  QPointF centre = centreOf();
  int stillFor = 0;
  for (;;) {
    QTest::qWait(100);
    const QPointF now = centreOf();
    const bool inside = QRectF(QPointF(0, 0), window()->size()).contains(now);
    // Counts polls in a row without movement. Readings of 400, 500, 500, 500, 500 give 0, 1, 2, 3,
    // so the item counts as settled on the fourth poll. At the deadline, a centre inside the
    // window is returned even if it is still moving.
    stillFor = now == centre ? stillFor + 1 : 0;
    centre = now;
    if ((inside && stillFor >= 3) || deadline.hasExpired())
      return inside ? std::optional<QPointF>(centre) : std::nullopt;
  }
}

bool ClientFixture::click(const QString& name) {
  const auto centre = settledCentre(name);
  if (!centre) return false;
  QTest::mouseClick(window(), Qt::LeftButton, {}, centre->toPoint());
  return true;
}

// Clicks first because the keys go to whatever holds focus in the window. The text must be
// Latin-1: toLatin1 turns any other character into 0.
bool ClientFixture::type(const QString& name, const QString& text) {
  if (!click(name)) return false;
  QObject* field = findNamed(window(), name);
  auto* input = field ? field->property("input").value<QQuickItem*>() : nullptr;
  if (!input) return false;
  input->setProperty("text", QString());
  for (const QChar c : text) QTest::keyClick(window(), c.toLatin1());
  return true;
}

bool ClientFixture::signInWithEmail(const QString& email) {
  const auto step = [](bool ok, const char* what) {
    if (!ok) qWarning("signing in: %s failed", what);
    return ok;
  };
  if (!step(settledCentre(QStringLiteral("loginTelegramButton")).has_value(), "the login screen")) return false;
  if (!step(type(QStringLiteral("loginEmailField"), email), "typing the address")) return false;
  // An earlier sign-in's code must not be taken for this one's: wait for a line printed after the press.
  const QRegularExpression printed(QStringLiteral("e-mail sign-in code for ") + QRegularExpression::escape(email) +
                                   QStringLiteral(": (\\d{6})"));
  // Marks where the output ends before the press. If it holds 1200 characters now, the search
  // below reads only from position 1200 on.
  const qsizetype before = _backend.output().size();
  if (!step(click(QStringLiteral("loginPrimaryButton")), "sending the code")) return false;
  QString code;
  // The wait sits in the loop's step, so the event loop runs between looks at the output. A line
  // that has only partly arrived doesn't match until all six digits are there.
  for (QDeadlineTimer deadline(15000); code.isEmpty() && !deadline.hasExpired(); QTest::qWait(50)) {
    const QRegularExpressionMatch match = printed.match(_backend.output().mid(before));
    if (match.hasMatch()) code = match.captured(1);
  }
  if (!step(!code.isEmpty(), "the backend's code")) return false;
  if (!step(type(QStringLiteral("loginCodeField"), code), "typing the code")) return false;
  if (!step(click(QStringLiteral("loginPrimaryButton")), "verifying")) return false;
  return step(waitFor(QStringLiteral("homePlanet"), 20000) != nullptr, "home after the sign-in");
}

bool ClientFixture::signOutFromProfile() {
  const auto step = [](bool ok, const char* what) {
    if (!ok) qWarning("signing out: %s failed", what);
    return ok;
  };
  if (!step(click(QStringLiteral("navTab_2")), "the profile tab")) return false;
  if (!step(click(QStringLiteral("profileSignOutButton")), "the sign-out button")) return false;
  return step(settledCentre(QStringLiteral("loginTelegramButton")).has_value(), "the login screen after it");
}

namespace {
// Stopping at a hidden or fully transparent item skips its whole subtree, so text inside a
// faded-out page isn't reported. An entry reads like "Save changes (saveButton)", with the
// parent's class name standing in when the text has no object name.
void collectTruncated(const QQuickItem* item, QStringList& found) {
  if (!item->isVisible() || item->opacity() <= 0) return;
  if (item->inherits("QQuickText") && item->property("truncated").toBool()) {
    found << item->property("text").toString() + QStringLiteral(" (") +
                 (item->objectName().isEmpty() ? QString::fromLatin1(item->parentItem()->metaObject()->className())
                                               : item->objectName()) +
                 QLatin1Char(')');
  }
  for (const QQuickItem* child : item->childItems()) collectTruncated(child, found);
}
}  // namespace

// The list is also empty when no client is running, so a test should make sure the window exists
// first.
QStringList ClientFixture::truncatedTexts() const {
  QStringList found;
  if (QQuickWindow* shown = window()) collectTruncated(shown->contentItem(), found);
  return found;
}

// A prefix of "HOME" reads HOME_SHOTS and HOME_LANGUAGE. When the first is unset the folder is
// empty, which turns saveShot into a no-op; any language value other than exactly "ru" means
// English.
ShotRun::ShotRun(const QString& prefix)
    : folder(qEnvironmentVariable(qPrintable(prefix + QStringLiteral("_SHOTS")))),
      russian(qEnvironmentVariable(qPrintable(prefix + QStringLiteral("_LANGUAGE"))) == QStringLiteral("ru")) {}

QString ShotRun::said(const char* english, const char* russianText) const {
  return russian ? QString::fromUtf8(russianText) : QString::fromUtf8(english);
}

}  // namespace orvex::test

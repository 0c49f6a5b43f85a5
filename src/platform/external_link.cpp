/*
 * Opens web and messenger links from QML through a replaceable launcher and reports failure on a
 * snack bar. A request goes from open() to the coroutine run(), which hands the text to
 * openExternalLink(); there it is parsed, checked against the allowed schemes and only then given
 * to the launcher. Refusal, a false result and an exception all come back as false, which run()
 * turns into a message if the screen is still shown.
 */
#include "platform/external_link.h"

#include <QHostAddress>
#include <QQuickItem>

#include "build_config.h"
#include "core/async.h"
#include "core/logging.h"
#include "core/qml_registry.h"

namespace orvex {

namespace {

bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// The screen is still shown while the snack bar's page is part of a visible window.
bool stillShown(QQuickItem* snackBar) {
  // The pointer is null once the item has been destroyed during the wait.
  if (!snackBar || !snackBar->window()) return false;
  QQuickItem* page = snackBar->parentItem();
  return page && page->isVisible();
}

// The kit's snack bar takes its text through show(text); a typed or an untyped parameter.
void showOn(QQuickItem* snackBar, const QString& text) {
  const QMetaObject* meta = snackBar->metaObject();
  if (meta->indexOfMethod("show(QString)") >= 0)
    QMetaObject::invokeMethod(snackBar, "show", Q_ARG(QString, text));
  else if (meta->indexOfMethod("show(QVariant)") >= 0)
    QMetaObject::invokeMethod(snackBar, "show", Q_ARG(QVariant, QVariant(text)));
  else
    qCWarning(lcPlatform).noquote() << "[openExternalLink] the given item has no show(text)";
}

}  // namespace

bool externalLinkAllowed(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return !url.host().isEmpty();
  if (scheme == QLatin1String("tg")) return true;
  if (scheme == QLatin1String("http")) return !url.host().isEmpty() && isLoopbackHost(url.host());
  return false;
}

QString couldNotOpenText(const QString& urlText) {
  return QStringLiteral("Could not open ") + urlText;
}

// The text is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<bool> openExternalLink(UrlLauncher& launcher, QString urlText) {
  // Strict mode makes a malformed address invalid instead of repairing it, so the check below
  // refuses it.
  const QUrl url(urlText.trimmed(), QUrl::StrictMode);
  if (!externalLinkAllowed(url)) {
    // Only the scheme is logged, cut to 32 characters; the rest of the link stays out of the log.
    qCWarning(lcPlatform).noquote() << "[openExternalLink] refused a link of scheme" << url.scheme().left(32);
    co_return false;
  }
  try {
    co_return co_await launcher.open(url);
  } catch (const std::exception& e) {
    qCWarning(lcPlatform).noquote() << "[openExternalLink] launch failed:" << e.what();
  } catch (...) {
    qCWarning(lcPlatform).noquote() << "[openExternalLink] launch failed";
  }
  co_return false;
}

namespace {
QString fromView(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
}  // namespace

QString ExternalLinks::termsUrl() {
  return fromView(build::kTermsUrl);
}
QString ExternalLinks::privacyUrl() {
  return fromView(build::kPrivacyUrl);
}
QString ExternalLinks::supportBotUrl() {
  return fromView(build::kSupportBotUrl);
}
QString ExternalLinks::supportHandle() {
  return fromView(build::kSupportHandle);
}

ExternalLinks::ExternalLinks(std::shared_ptr<UrlLauncher> launcher, QObject* parent)
    : QObject(parent), _launcher(launcher ? std::move(launcher) : std::make_shared<DesktopUrlLauncher>()) {}

ExternalLinks* ExternalLinks::create(QQmlEngine* engine, QJSEngine*) {
  const QmlServices* services = QmlServices::of(engine);
  const auto* launcher = services ? services->value<std::shared_ptr<UrlLauncher>>() : nullptr;
  // A null launcher makes the constructor fall back to DesktopUrlLauncher, so _launcher is never
  // null here.
  return new ExternalLinks(launcher ? *launcher : nullptr);
}

void ExternalLinks::open(QQuickItem* snackBar, const QString& url) {
  startWithoutWaiting(run(_launcher, QPointer<QQuickItem>(snackBar), url), QStringLiteral("[openExternalLink]"));
}

QCoro::Task<bool> ExternalLinks::run(std::shared_ptr<UrlLauncher> launcher, QPointer<QQuickItem> snackBar,
                                     QString url) {
  // Held for the wait, so that the launcher outlives the singleton if the engine goes meanwhile.
  const std::shared_ptr<UrlLauncher> opener = std::move(launcher);
  const bool opened = co_await openExternalLink(*opener, url);
  // stillShown() must come first, since showOn() dereferences the item unchecked.
  if (!opened && stillShown(snackBar.data())) showOn(snackBar.data(), couldNotOpenText(url));
  co_return opened;
}

}  // namespace orvex

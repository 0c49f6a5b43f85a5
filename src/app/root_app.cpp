/*
 * Joins the services to the root state in the constructor, then brings up the QML engine, the
 * window and the state in run(). Wake-up and network signals reach the root state, which asks the
 * VPN service for its status, and the VPN service itself, which retries. The engine and the window
 * exist only once run() has loaded the root QML.
 */
#include "app/root_app.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <utility>

#include "app/lifecycle.h"
#include "app/root_state.h"
#include "auth/real_auth_service.h"
#include "billing/subscription_service.h"
#include "core/logging.h"
#include "platform/system_resume.h"
#include "settings/settings_service.h"
#include "ui/keyboard_focus.h"
#include "ui/window_upkeep.h"
#include "vpn/vpn_service.h"

namespace orvex {

VuzevAvoApp::VuzevAvoApp(AppServices services, QObject* parent) : QObject(parent), _services(std::move(services)) {
  // Read from the member: the parameter has already been moved from.
  VpnService* vpn = _services.vpn.get();
  _state = std::make_unique<VuzevAvoAppState>(_services.auth.get(), vpn, _services.settings.get(),
                                              _services.subscription.get());
  _lifecycle = std::make_unique<AppLifecycleSource>();
  connect(_lifecycle.get(), &AppLifecycleSource::lifecycleChanged, _state.get(),
          &VuzevAvoAppState::didChangeAppLifecycleState);
  SystemResumeWatch* resume = _services.resume.get();
  connect(resume, &SystemResumeWatch::resumed, _state.get(), &VuzevAvoAppState::resyncNow);
  connect(resume, &SystemResumeWatch::networkChanged, _state.get(), &VuzevAvoAppState::resyncNow);
  if (vpn) {
    connect(resume, &SystemResumeWatch::resumed, vpn, &VpnService::retrySoon);
    connect(resume, &SystemResumeWatch::networkChanged, vpn, &VpnService::retrySoon);
  }
}

VuzevAvoApp::~VuzevAvoApp() {
  // QML goes first: it still holds bindings to the services.
  _engine.reset();
  _lifecycle.reset();
  _state.reset();
}

bool VuzevAvoApp::run(const QUrl& rootQml) {
  // Watches input from the start, so the very first Tab already shows the focus ring.
  KeyboardFocus::instance();
  _engine = std::make_unique<QQmlApplicationEngine>();
  _engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
  // Publishing and the initial properties both have to precede load(), which creates the root
  // object and may already ask for the singletons.
  _services.publishTo(*_engine);
  if (_startHidden) _engine->setInitialProperties({{QStringLiteral("startHidden"), true}});
  _engine->load(rootQml);
  // load() returns nothing, so an empty root list is the only sign of failure. Leaving here means
  // that no timer and no bootstrap is started.
  if (_engine->rootObjects().isEmpty()) {
    qCCritical(lcApp).noquote() << "[VuzevAvoApp] could not load" << rootQml.toString();
    return false;
  }
  _lifecycle->watchWindow(window());
  WindowUpkeep::instance()->watch(window());
  _state->initState();
  // The network-information probe shows nothing: it waits for the first frame (or a second, for
  // a window that is not shown).
  const auto startWatch = [this] {
    // The first frame and the one-second timer both call this; exchange() returns the old flag, so
    // whichever comes second finds true and leaves.
    if (std::exchange(_resumeStarted, true)) return;
    _services.resume->start();
  };
  // frameSwapped can be emitted on the render thread; the queued connection moves the start to
  // this object's thread, and the single shot ends it after one frame.
  connect(window(), &QQuickWindow::frameSwapped, this, startWatch,
          static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
  QTimer::singleShot(1000, this, startWatch);
  return true;
}

QQuickWindow* VuzevAvoApp::window() const {
  if (!_engine || _engine->rootObjects().isEmpty()) return nullptr;
  return qobject_cast<QQuickWindow*>(_engine->rootObjects().constFirst());
}

}  // namespace orvex

/*
 * Switches the program's start-at-login entry through an awaited call and goes on to store the
 * choice only when that call reported no error. The settings service holds the choice that
 * enabled() reports, and its change signal is passed on as this object's own. A failed switch
 * leaves the stored choice alone and keeps the error text until the next change begins.
 */
#include "settings/start_at_login_setting.h"

#include <QCoreApplication>

#include "core/async.h"
#include "core/logging.h"
#include "platform/start_at_login.h"
#include "settings/settings_service.h"

namespace orvex {

namespace {

QCoro::Task<std::optional<QString>> systemEntry(bool on) {
  co_return co_await start_at_login::apply(on, QCoreApplication::applicationFilePath());
}

}  // namespace

StartAtLoginSetting::StartAtLoginSetting(SettingsService& settings, Apply apply, QObject* parent)
    : QObject(parent), _settings(&settings), _apply(apply ? std::move(apply) : Apply(&systemEntry)) {
  connect(&settings, &SettingsService::changed, this, &StartAtLoginSetting::changed);
}

bool StartAtLoginSetting::enabled() const {
  return _settings && _settings->startAtLogin();
}

QCoro::Task<bool> StartAtLoginSetting::change(bool on) {
  if (_busy) co_return false;
  // The object may be destroyed during either wait, so members are touched after a co_await only
  // once this guard has been checked.
  QPointer<StartAtLoginSetting> self(this);
  _busy = true;
  _failure.clear();
  Q_EMIT changed();
  const std::optional<QString> failure = co_await _apply(on);
  if (!self) co_return false;
  _busy = false;
  if (failure) {
    qCWarning(lcSettings).noquote() << "[StartAtLogin]"
                                    << (on ? "could not add the entry:" : "could not remove the entry:") << *failure;
    _failure = *failure;
    Q_EMIT changed();
    co_return false;
  }
  if (_settings) co_await _settings->setStartAtLogin(on);
  if (!self) co_return false;
  Q_EMIT changed();
  co_return true;
}

void StartAtLoginSetting::set(bool on) {
  startWithoutWaiting(change(on), QStringLiteral("[StartAtLogin]"));
}

// Leaves _busy and _failure alone, so a failed renewal shows up only in the log.
QCoro::Task<> StartAtLoginSetting::refresh() {
  if (!enabled()) co_return;
  const std::optional<QString> failure = co_await _apply(true);
  if (failure) qCWarning(lcSettings).noquote() << "[StartAtLogin] could not renew the entry:" << *failure;
}

}  // namespace orvex

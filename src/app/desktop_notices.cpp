/*
 * Turns connection, plan and window events into a translated title and body, or nullopt when
 * nothing should be shown. The answers about drops and abandoned retries depend on the arguments
 * alone. Those about the plan and the closed window also depend on what this object has already
 * announced, which it keeps in memory. The caller supplies the settings and the clock and displays
 * the result.
 */
#include "app/desktop_notices.h"

#include "l10n/app_strings.h"

namespace orvex {

namespace {
DesktopNotice notice(AppLanguage language, const QString& titleKey, const QString& messageKey,
                     const QVariantList& args = {}) {
  return {appStringsText(language, titleKey), appStringsText(language, messageKey, args)};
}
}  // namespace

std::optional<DesktopNotice> DesktopNoticeRules::tunnelDropped(bool notificationsOn, AppLanguage language, bool blocked,
                                                               bool reconnecting) const {
  if (!notificationsOn) return std::nullopt;
  if (reconnecting)
    return notice(language, QStringLiteral("tray.dropped.title"),
                  blocked ? QStringLiteral("tray.droppedReconnectingBlocked.body")
                          : QStringLiteral("tray.droppedReconnecting.body"));
  return notice(language, QStringLiteral("tray.dropped.title"),
                blocked ? QStringLiteral("tray.droppedBlocked.body") : QStringLiteral("tray.dropped.body"));
}

std::optional<DesktopNotice> DesktopNoticeRules::reconnectGaveUp(bool notificationsOn, AppLanguage language,
                                                                 bool repeating) const {
  if (!notificationsOn) return std::nullopt;
  return notice(
      language, QStringLiteral("tray.reconnectStopped.title"),
      repeating ? QStringLiteral("tray.reconnectStopped.repeating") : QStringLiteral("tray.reconnectStopped.refused"));
}

std::optional<DesktopNotice> DesktopNoticeRules::planChecked(bool notificationsOn,
                                                             const std::optional<QDateTime>& expiresAt,
                                                             const QDateTime& now, AppLanguage language) {
  if (!notificationsOn || !expiresAt || !expiresAt->isValid()) return std::nullopt;
  // The day is the local one whatever time zone `now` carries, so the limit of one notice a day
  // resets at the user's midnight.
  const QDate today = now.toLocalTime().date();
  if (_planNoticeDay == today) return std::nullopt;
  // With kPlanWarningDays at 3 the warning covers 1 to 259200 seconds. For example, 90000 seconds
  // (25 hours) gives (90000 + 86399) / 86400 = 2 days, while 259201 seconds gives no notice.
  const qint64 secondsLeft = now.secsTo(*expiresAt);
  std::optional<DesktopNotice> result;
  if (secondsLeft <= 0) {
    result = notice(language, QStringLiteral("tray.planExpired.title"), QStringLiteral("tray.planExpired.body"));
  } else if (secondsLeft <= qint64(kPlanWarningDays) * 86400) {
    // Whole days, rounded up: eight hours left is still "1".
    const qint64 daysLeft = (secondsLeft + 86399) / 86400;
    result =
        notice(language, QStringLiteral("tray.planExpires.title"), QStringLiteral("tray.planExpires.body"), {daysLeft});
  }
  // A check that announces nothing leaves the day open, so a later refresh on the same day can
  // still warn. Expiring and expired share this mark: after a warning in the morning, an expiry
  // that evening is not announced until the next day.
  if (result) _planNoticeDay = today;
  return result;
}

std::optional<DesktopNotice> DesktopNoticeRules::windowClosedToTray(AppLanguage language) {
  if (_closeNoticeShown) return std::nullopt;
  _closeNoticeShown = true;
  return notice(language, QStringLiteral("tray.stillRunning.title"), QStringLiteral("tray.stillRunning.body"));
}

}  // namespace orvex

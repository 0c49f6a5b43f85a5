#pragma once

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

#include "l10n/app_language.h"

namespace orvex {

struct DesktopNotice {
  QString title;
  QString message;
  bool operator==(const DesktopNotice&) const = default;
};

// Decides which desktop notifications the client shows, and with what text. Connection and plan
// alerts follow the notifications setting; the note that a closed window keeps the client running
// is shown once per run whatever the setting, because it explains the client's own behaviour.
class DesktopNoticeRules {
 public:
  static constexpr int kPlanWarningDays = 3;

  // The tunnel went down without the user asking; `blocked`: the kill switch holds the traffic back;
  // `reconnecting`: the client is bringing the tunnel back.
  std::optional<DesktopNotice> tunnelDropped(bool notificationsOn, AppLanguage language, bool blocked = false,
                                             bool reconnecting = false) const;

  // The retries after a drop gave up: the tunnel kept dropping right after it came up
  // (`repeating`), or the backend refused the account.
  std::optional<DesktopNotice> reconnectGaveUp(bool notificationsOn, AppLanguage language, bool repeating) const;

  // After an account refresh: a plan that has expired, or expires within three days, is announced
  // at most once per local calendar day.
  std::optional<DesktopNotice> planChecked(bool notificationsOn, const std::optional<QDateTime>& expiresAt,
                                           const QDateTime& now, AppLanguage language);

  // The window was closed to the tray.
  std::optional<DesktopNotice> windowClosedToTray(AppLanguage language);

 private:
  std::optional<QDate> _planNoticeDay;
  bool _closeNoticeShown = false;
};

}  // namespace orvex

Q_DECLARE_METATYPE(orvex::DesktopNotice)

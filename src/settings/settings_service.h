#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "l10n/app_language.h"

namespace orvex {

class PreferencesStore;

// Trimmed, lower-cased; "ru…" or "рус…" is Russian, anything else English.
AppLanguage appLanguageFromCode(const QString& code);

// The user's choices, read once from the preferences store and written through on every change.
// Each setter changes memory at once, waits for the store's write, then notifies; a failed write
// raises from the setter and notifies nobody.
class SettingsService : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool killSwitch READ killSwitch NOTIFY changed)
  Q_PROPERTY(bool autoConnect READ autoConnect NOTIFY changed)
  Q_PROPERTY(bool dpiDirectEnabled READ dpiDirectEnabled NOTIFY changed)
  Q_PROPERTY(bool adsBlockEnabled READ adsBlockEnabled NOTIFY changed)
  Q_PROPERTY(bool notifications READ notifications NOTIFY changed)
  Q_PROPERTY(bool autoReconnect READ autoReconnect NOTIFY changed)
  Q_PROPERTY(bool startAtLogin READ startAtLogin NOTIFY changed)
  Q_PROPERTY(QString appLanguage READ appLanguageCodeText NOTIFY changed)
  Q_PROPERTY(QString language READ language NOTIFY changed)
  Q_PROPERTY(QString selectedServerTag READ selectedServerTagText NOTIFY changed)
  Q_PROPERTY(bool hasSelectedServerTag READ hasSelectedServerTag NOTIFY changed)

 public:
  static inline const QString kKillSwitchKey = QStringLiteral("settings.killSwitch");
  static inline const QString kAutoConnectKey = QStringLiteral("settings.autoConnect");
  static inline const QString kDpiDirectKey = QStringLiteral("settings.dpiDirect");
  static inline const QString kAdsBlockKey = QStringLiteral("settings.adsBlock");
  static inline const QString kNotificationsKey = QStringLiteral("settings.notifications");
  static inline const QString kAutoReconnectKey = QStringLiteral("settings.autoReconnect");
  static inline const QString kStartAtLoginKey = QStringLiteral("settings.startAtLogin");
  static inline const QString kLanguageKey = QStringLiteral("settings.language");
  static inline const QString kSelectedServerTagKey = QStringLiteral("settings.selectedServerTag");
  static inline const QString kLegacySelectedServerIdKey = QStringLiteral("settings.selectedServerId");

  // `deviceLanguageCode` reports the system locale's language; tests pass their own.
  explicit SettingsService(PreferencesStore& store, std::function<QString()> deviceLanguageCode = {},
                           QObject* parent = nullptr);

  bool killSwitch() const { return _killSwitch; }
  bool autoConnect() const { return _autoConnect; }
  bool dpiDirectEnabled() const { return _dpiDirectEnabled; }
  bool adsBlockEnabled() const { return _adsBlockEnabled; }
  bool notifications() const { return _notifications; }
  bool autoReconnect() const { return _autoReconnect; }
  // What the user asked for; the system's own entry is made by StartAtLogin.
  bool startAtLogin() const { return _startAtLogin; }
  AppLanguage appLanguage() const { return _appLanguage; }
  QString language() const { return appLanguageDisplayName(_appLanguage); }
  const std::optional<QString>& selectedServerTag() const { return _selectedServerTag; }

  QCoro::Task<> setKillSwitch(bool value);
  QCoro::Task<> setAutoConnect(bool value);
  QCoro::Task<> setDpiDirectEnabled(bool value);
  QCoro::Task<> setAdsBlockEnabled(bool value);
  QCoro::Task<> setNotifications(bool value);
  QCoro::Task<> setAutoReconnect(bool value);
  QCoro::Task<> setStartAtLogin(bool value);
  QCoro::Task<> setAppLanguage(AppLanguage value);
  QCoro::Task<> setSelectedServerTag(std::optional<QString> tag);

  // QML entry points: start the setter and log a failed write (the value in memory stays).
  Q_INVOKABLE void changeNotifications(bool value);
  Q_INVOKABLE void changeAutoReconnect(bool value);
  Q_INVOKABLE void changeAppLanguage(const QString& code);

 Q_SIGNALS:
  void changed();

 private:
  void _load();
  QString _deviceLanguage() const;
  QCoro::Task<> _setFlag(bool SettingsService::*field, const QString& key, bool value);

  QString appLanguageCodeText() const { return appLanguageCode(_appLanguage); }
  QString selectedServerTagText() const { return _selectedServerTag.value_or(QString()); }
  bool hasSelectedServerTag() const { return _selectedServerTag.has_value(); }

  PreferencesStore& _store;
  std::function<QString()> _deviceLanguageCode;
  bool _killSwitch = false;
  bool _autoConnect = false;
  bool _dpiDirectEnabled = true;
  bool _adsBlockEnabled = false;
  bool _notifications = true;
  bool _autoReconnect = true;
  bool _startAtLogin = false;
  AppLanguage _appLanguage = AppLanguage::en;
  std::optional<QString> _selectedServerTag;
};

}  // namespace orvex

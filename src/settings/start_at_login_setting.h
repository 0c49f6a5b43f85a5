#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace orvex {

class SettingsService;

// The settings row "Start at login": the system's entry is made or removed first, and only when
// that worked is the choice stored, so that the row never shows a choice the system does not hold.
class StartAtLoginSetting : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // Why the last change did not take, or empty.
  Q_PROPERTY(QString failure READ failure NOTIFY changed)

 public:
  // Makes (true) or removes (false) the entry; an error text when that failed.
  using Apply = std::function<QCoro::Task<std::optional<QString>>(bool)>;

  // Without `apply`, the system's own entry for this program.
  explicit StartAtLoginSetting(SettingsService& settings, Apply apply = {}, QObject* parent = nullptr);

  bool enabled() const;
  bool busy() const { return _busy; }
  QString failure() const { return _failure; }

  // True when the entry and the stored choice are both `on` now.
  QCoro::Task<bool> change(bool on);
  Q_INVOKABLE void set(bool on);
  // At start: an entry that should exist is written again, so that it names where the program is now.
  QCoro::Task<> refresh();

 Q_SIGNALS:
  void changed();

 private:
  QPointer<SettingsService> _settings;
  Apply _apply;
  bool _busy = false;
  QString _failure;
};

}  // namespace orvex

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace orvex::singbox {

inline const QString kInterfaceName = QStringLiteral("orvex-tun");
inline const QString kInboundTag = QStringLiteral("tun-in");
inline const QString kConfigDirName = QStringLiteral("vuzevavo");
inline const QString kConfigFileName = QStringLiteral("singbox-config.json");

inline const QString kUnreadableConfigMessage = QStringLiteral("The VPN configuration could not be read.");
inline const QString kStartFailurePrefix = QStringLiteral("Could not start the VPN engine. ");
inline const QString kStartTimeoutMessage = QStringLiteral("sing-box did not report \"started\" in 15 s");

struct Version {
  int major = 0;
  int minor = 0;
  int patch = 0;
  auto operator<=>(const Version&) const = default;
  QString toString() const { return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch); }
};

// Reads "sing-box version 1.13.3" (pre-release suffixes ignored) from `sing-box version` output.
std::optional<Version> parseVersion(const QByteArray& output);

// From 1.11 on, sniffing is a route rule action; from 1.13.1 the legacy inbound fields are decoded
// and ignored. An unreadable version counts as current.
bool usesRuleActions(const std::optional<Version>& version);

// The client's own TUN inbound. `ruleActions` drops the legacy "sniff" and
// "endpoint_independent_nat" fields; `extra` members are appended after the common ones.
nlohmann::ordered_json tunInbound(bool ruleActions,
                                  const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());

// The backend's configuration is outside input: only what the tunnel needs reaches sing-box. Kept:
// "log", "dns", "inbounds" (replaced by the client's own), "outbounds", "route" and the
// "endpoints" that neither listen nor make a system interface. Everything else goes: the clash
// API and cache file of "experimental", "services", and any section a later sing-box adds.
void keepTunnelSections(nlohmann::ordered_json& config);

// The driver learns that sing-box started only from its log on the pipes, so the backend's "log"
// section may not hide it: "disabled" and "timestamp" go, an "output" other than stderr or stdout
// goes, a level above info becomes info. Everything else in the section stays as the backend chose.
void keepStartLineInReach(nlohmann::ordered_json& config);

// The file sing-box runs: the backend's tunnel sections with their keys in order, "inbounds" replaced
// by exactly `inbound`, with rule actions a sniff rule for it first in "route"."rules", and a
// "log" section that lets the start line through. "route"."auto_detect_interface" is always on, and
// "experimental", "services" and the endpoints that listen or make an interface of their own go.
// Raises EngineStateError with the unreadable-configuration text for anything but a JSON object.
// `routeExtras` members are set in "route" (created when absent), over the backend's own values.
std::string buildDesktopConfig(const QString& configJson, const nlohmann::ordered_json& inbound, bool ruleActions,
                               const nlohmann::ordered_json& routeExtras = nlohmann::ordered_json::object());

// Writes `contents` so that only the current user can read it: the directory 0700, the file 0600
// (created with those rights, never widened first). Returns false when anything fails, with the
// reason in `error` when there is one to tell (on Linux a folder that another user owns or may
// enter is refused, never used).
bool writeOwnerOnlyFile(const QString& directory, const QString& fileName, const QByteArray& contents,
                        QString* error = nullptr);

// The last 40 output lines of the engine process.
class LogTail {
 public:
  static constexpr int kKeep = 40;
  static constexpr int kQuote = 20;

  void append(const QString& line);
  void clear() { _lines.clear(); }
  const QStringList& lines() const { return _lines; }
  // The lines a start failure quotes: the last 20, joined with line feeds.
  QString excerpt() const;

 private:
  QStringList _lines;
};

// The user-facing text of a failed start: the prefix, the failure, then the tail when not empty.
QString startFailureMessage(const QString& failureText, const QString& excerpt);

// Splits a byte stream into lines at "\n", "\r" or "\r\n" and decodes each as UTF-8. Invalid
// bytes become U+FFFD rather than losing the line. A line longer than kMaxLine is cut there so
// that a flood without line breaks cannot grow without bound.
class LineSplitter {
 public:
  static constexpr qsizetype kMaxLine = 64 * 1024;

  void feed(const QByteArray& bytes, const std::function<void(const QString&)>& onLine);
  void finish(const std::function<void(const QString&)>& onLine);

 private:
  QByteArray _pending;
  bool _afterCarriageReturn = false;
};

}  // namespace orvex::singbox

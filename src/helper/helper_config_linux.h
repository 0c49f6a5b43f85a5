#pragma once

#include <QString>

#include <optional>

namespace orvex::helper {

inline const QString kDefaultConfigPath = QStringLiteral("/etc/orvexproxy/helper.conf");

// The helper's own settings. Only root (or, for a helper a user runs for the demo, that user) may
// have written them: a file anyone else can change is refused, never read.
struct HelperConfig {
  // The sing-box to run: beside the helper unless the file names another.
  QString singBoxPath;
  // Members of this group may use the helper where polkit cannot be asked; empty: none.
  QString allowGroup;
};

// True when `path` is not a link, is owned by root or `uid`, and no one else may write it, and the
// same holds for every folder above it (a sticky folder such as /tmp may be writable by others: they
// cannot rename or remove what is ours in it).
bool trustedPath(const QString& path, uint uid);

// The settings from the "key = value" lines of `text` ("sing-box", "allow-group"; "#" starts a
// comment). Absent, with the reason in `problem`, for an unknown key or a sing-box path that is
// not absolute.
std::optional<HelperConfig> parseHelperConfig(const QByteArray& text, const QString& besideHelper, QString* problem);

// The settings in `path` (the defaults when there is no file), checked as trustedPath says, with
// a sing-box that is trusted the same way.
std::optional<HelperConfig> readHelperConfig(const QString& path, uint uid, QString* problem);

// Where sing-box's configuration and PID file go: root's own folder under /run, else the user's.
QString engineStateDirectory(bool root);

}  // namespace orvex::helper

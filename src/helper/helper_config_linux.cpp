/*
 * Works out which sing-box the helper runs and which group may use it. readHelperConfig() checks
 * the owner and mode of each step of the file's path before opening it, has parseHelperConfig()
 * read the text, then checks the resulting sing-box path the same way. A failure gives an empty
 * optional, with the reason in `problem` when the caller passed one.
 */
#include "helper/helper_config_linux.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "vpn/engine/vpn_engine_linux.h"

namespace orvex::helper {

namespace {
QString besideHelper() {
  // Links are resolved first, so a helper started through a link looks beside the real binary.
  const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
  return QDir(QFileInfo(self).absolutePath()).filePath(QStringLiteral("sing-box"));
}

bool trustedEntry(const QString& path, uint uid) {
  struct stat info {};
  // lstat describes a link itself, not its target; with stat the link test below would never
  // match.
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
  if (S_ISLNK(info.st_mode)) return false;
  if (info.st_uid != 0 && info.st_uid != uid) return false;
  // In a folder with the sticky bit (/tmp) others may add names but not rename or remove ours, and
  // what lies below is checked on its own.
  if (S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) return true;
  // Mode 0755 leaves no bits and passes; 0775 leaves 020 and fails.
  return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
}  // namespace

bool trustedPath(const QString& path, uint uid) {
  if (!QFileInfo(path).isAbsolute()) return false;
  QString current = QDir::cleanPath(path);
  while (true) {
    // For /etc/orvexproxy/helper.conf this checks the file, then /etc/orvexproxy, /etc and /.
    if (!trustedEntry(current, uid)) return false;
    if (current == QStringLiteral("/")) return true;
    current = QFileInfo(current).absolutePath();
  }
}

std::optional<HelperConfig> parseHelperConfig(const QByteArray& text, const QString& besideHelperPath,
                                              QString* problem) {
  HelperConfig config;
  config.singBoxPath = besideHelperPath;
  int number = 0;
  for (const QByteArray& rawLine : text.split('\n')) {
    ++number;
    QByteArray line = rawLine;
    const qsizetype hash = line.indexOf('#');
    // Cuts inside values too: "sing-box = /opt/a#b" gives /opt/a.
    if (hash >= 0) line.truncate(hash);
    line = line.trimmed();
    if (line.isEmpty()) continue;
    const qsizetype equals = line.indexOf('=');
    const QString key = QString::fromUtf8(equals < 0 ? line : line.left(equals)).trimmed();
    const QString value = equals < 0 ? QString() : QString::fromUtf8(line.mid(equals + 1)).trimmed();
    // A known key with a relative or empty value falls through to the error as well. When a key
    // repeats, the last line wins.
    if (key == QStringLiteral("sing-box") && QDir::isAbsolutePath(value)) {
      config.singBoxPath = QDir::cleanPath(value);
    } else if (key == QStringLiteral("allow-group") && !value.isEmpty()) {
      config.allowGroup = value;
    } else {
      if (problem) *problem = QStringLiteral("line %1 of the configuration is not understood.").arg(number);
      return std::nullopt;
    }
  }
  return config;
}

std::optional<HelperConfig> readHelperConfig(const QString& path, uint uid, QString* problem) {
  std::optional<HelperConfig> config;
  QFile file(path);
  // exists() follows links, so a dangling link looks absent; the second test sends it to
  // trustedPath(), which refuses it, instead of to the defaults.
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
    config = parseHelperConfig({}, besideHelper(), problem);
  } else {
    if (!trustedPath(path, uid)) {
      if (problem) *problem = QStringLiteral("%1 may be changed by another user; it is not read.").arg(path);
      return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
      if (problem) *problem = QStringLiteral("%1 cannot be read.").arg(path);
      return std::nullopt;
    }
    config = parseHelperConfig(file.read(64 * 1024), besideHelper(), problem);
  }
  if (!config) return std::nullopt;
  // Covers the default path beside the helper as well as one the file names.
  if (QFileInfo::exists(config->singBoxPath) && !trustedPath(config->singBoxPath, uid)) {
    if (problem)
      *problem = QStringLiteral("%1 may be changed by another user; it is not run.").arg(config->singBoxPath);
    return std::nullopt;
  }
  return config;
}

QString engineStateDirectory(bool root) {
  if (root) return QStringLiteral("/run/orvexproxy/engine");
  return LinuxSingBoxSystem::defaultStateDirectory();
}

}  // namespace orvex::helper

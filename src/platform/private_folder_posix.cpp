/*
 * Picks, opens and checks a folder private to one user, then creates files in it. Folder::open is
 * the gate: it makes the folder if needed, opens it without following a link, and checks type,
 * owner and mode on the open descriptor. Only a folder that passes keeps its descriptor; a refused
 * one carries an error text instead. writeFile and openFile work relative to that descriptor, so a
 * later change to the path does not redirect them.
 */
#include "platform/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

namespace orvex::private_folder {

namespace {
QByteArray encoded(const QString& text) {
  return QFile::encodeName(text);
}
QString systemError(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}
}  // namespace

// For the name "app" without a usable runtime directory, uid 0 gets "/run/app" and uid 1000 with
// home "/home/u" gets "/home/u/.cache/app". A relative runtime directory is passed over even when
// it is flagged as ours.
QString placeFor(const QString& name, uint uid, const QString& runtimeDirectory, bool runtimeDirectoryIsOurs,
                 const QString& rootBase, const QString& home) {
  if (!runtimeDirectory.isEmpty() && QDir::isAbsolutePath(runtimeDirectory) && runtimeDirectoryIsOurs)
    return QDir(runtimeDirectory).filePath(name);
  if (uid == 0) return QDir(rootBase).filePath(name);
  const QString base = home.isEmpty() ? QDir::homePath() : home;
  return QDir(base).filePath(QStringLiteral(".cache/") + name);
}

void makeParentFolder(const QString& folderPath) {
  const QString parent = QFileInfo(folderPath).absolutePath();
  if (!QFileInfo::exists(parent)) QDir().mkpath(parent);
}

bool ownedFolder(const QString& path, uint uid) {
  struct stat info {};
  // lstat describes a link itself rather than its target, so a link to a folder fails the S_ISDIR
  // test.
  return !path.isEmpty() && ::lstat(encoded(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == uid;
}

Folder::~Folder() {
  if (_fd >= 0) ::close(_fd);
}

// Leaving -1 behind keeps the moved-from object's destructor from closing a descriptor that now
// belongs to this one.
Folder::Folder(Folder&& other) noexcept
    : _fd(std::exchange(other._fd, -1)), _path(std::move(other._path)), _error(std::move(other._error)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (_fd >= 0) ::close(_fd);
    _fd = std::exchange(other._fd, -1);
    _path = std::move(other._path);
    _error = std::move(other._error);
  }
  return *this;
}

Folder Folder::open(const QString& path) {
  Folder folder;
  folder._path = path;
  const QByteArray name = encoded(path);
  // Parents that are missing are created as usual; the folder itself is the one that is checked.
  const QString parent = QFileInfo(path).absolutePath();
  if (!QFileInfo::exists(parent)) QDir().mkpath(parent);
  // Creating first and looking at errno afterwards leaves no gap between a test and the creation.
  // EEXIST is not a failure here: whatever holds the name has to pass the checks below.
  const bool created = ::mkdir(name.constData(), 0700) == 0;
  if (!created && errno != EEXIST) {
    folder._error = QStringLiteral("The folder %1 could not be created: %2.").arg(path, systemError(errno));
    return folder;
  }
  const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    folder._error = errno == ELOOP || errno == ENOTDIR
                        ? QStringLiteral(
                              "%1 is not a folder of this user (it is a link or a file); remove it and try "
                              "again.")
                              .arg(path)
                        : QStringLiteral("The folder %1 could not be opened: %2.").arg(path, systemError(errno));
    return folder;
  }
  // A fresh folder may have come out narrower than asked under an odd umask.
  if (created) ::fchmod(fd, 0700);
  struct stat info {};
  // Asking the descriptor and not the path means the folder checked is the very one used later.
  if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
    ::close(fd);
    folder._error = QStringLiteral("The folder %1 could not be checked.").arg(path);
    return folder;
  }
  if (info.st_uid != ::geteuid()) {
    ::close(fd);
    folder._error = QStringLiteral(
                        "The folder %1 belongs to another user (uid %2), who could read or replace what the app "
                        "keeps there; it was not used. Remove it and try again.")
                        .arg(path)
                        .arg(info.st_uid);
    return folder;
  }
  // The mask 07777 takes in the set-id and sticky bits, so 01700 is refused just as 0755 is.
  if ((info.st_mode & 07777) != 0700) {
    ::close(fd);
    folder._error = QStringLiteral(
                        "The folder %1 is open to other users (mode %2, not 0700); it was not used. Remove it and "
                        "try again.")
                        .arg(path)
                        .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return folder;
  }
  // Set only after the last check, which is what makes ok() mean that the folder was accepted.
  folder._fd = fd;
  return folder;
}

bool Folder::writeFile(const QString& name, const QByteArray& contents, QString* error) const {
  const auto fail = [&](const QString& text) {
    if (error) *error = text;
    return false;
  };
  if (_fd < 0) return fail(_error);
  const QByteArray file = encoded(name);
  // Removes the name itself, not what a link points to. A name that was not there is fine.
  if (::unlinkat(_fd, file.constData(), 0) != 0 && errno != ENOENT)
    return fail(QStringLiteral("%1 could not be replaced: %2.").arg(QDir(_path).filePath(name), systemError(errno)));
  // O_EXCL makes this fail if something took the name again after the removal, so the contents
  // only ever go into a newly made file.
  const int fd = ::openat(_fd, file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return fail(QStringLiteral("%1 could not be written: %2.").arg(QDir(_path).filePath(name), systemError(errno)));
  qsizetype done = 0;
  while (done < contents.size()) {
    // A write may take only part of the data, so each round continues at done. An interrupted call
    // wrote nothing and is repeated.
    const ssize_t written = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += written;
  }
  // Some write errors surface only at close, so its result counts towards success.
  const bool closed = ::close(fd) == 0;
  if (done != contents.size() || !closed) {
    ::unlinkat(_fd, file.constData(), 0);
    return fail(QStringLiteral("%1 could not be written.").arg(QDir(_path).filePath(name)));
  }
  return true;
}

// The caller owns the returned descriptor and has to close it. Mode 0600 applies only when the
// file is created here.
int Folder::openFile(const QString& name) const {
  if (_fd < 0) return -1;
  return ::openat(_fd, encoded(name).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace orvex::private_folder

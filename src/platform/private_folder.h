#pragma once

#include <QByteArray>
#include <QString>

// Folders for files that only this user (or root) may read or replace: the engine's configuration
// with the account's credentials, its PID file, the single-instance lock and socket. Another local
// user is assumed hostile: a folder is used only when the system says it is ours and closed to
// everyone else, and files are opened relative to the folder already checked, never through a path
// that could be swapped in between.
namespace orvex::private_folder {

// Where a per-user folder named `name` goes: in the user's runtime directory when it is really
// theirs; for root without one (always so under sudo or pkexec) in /run (`rootBase`), which only
// root may write; else `<home>/.cache/<name>`, in the user's own home: a name in a world-writable
// folder could be taken first by another user.
QString placeFor(const QString& name, uint uid, const QString& runtimeDirectory, bool runtimeDirectoryIsOurs,
                 const QString& rootBase = QStringLiteral("/run"), const QString& home = QString());

// Makes the folder above `folderPath` (the user's ~/.cache) when it is missing; the folder itself
// is made, or refused, by Folder::open.
void makeParentFolder(const QString& folderPath);

// True when `path` is a folder (not a link to one) owned by `uid`.
bool ownedFolder(const QString& path, uint uid);

// A folder opened for use, or the reason it was refused (a sentence for the user).
class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Creates `path` with mode 0700 when it is absent (its parent must exist); an existing one is
  // accepted only when it is a folder, not a link, owned by this process's user, with mode 0700.
  static Folder open(const QString& path);

  bool ok() const { return _fd >= 0; }
  const QString& error() const { return _error; }
  const QString& path() const { return _path; }
  int descriptor() const { return _fd; }

  // Replaces `name` in the folder with a new file of mode 0600 holding `contents`. A link or
  // anything planted under the name is removed, never followed.
  bool writeFile(const QString& name, const QByteArray& contents, QString* error = nullptr) const;
  // Opens (creating with mode 0600) `name` for reading and writing without following a link; -1 on failure.
  int openFile(const QString& name) const;

 private:
  int _fd = -1;
  QString _path;
  QString _error;
};

}  // namespace orvex::private_folder

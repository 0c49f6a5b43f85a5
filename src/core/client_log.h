#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>

class QFile;

namespace orvex {

// The client's own log: every line the client writes through Qt's logging, masked, kept in memory
// for this run (what "Save to file" on the engine log page writes) and in a file of the user's
// data folder, one per run for the last few runs, so that a log survives a crash for a support
// ticket. Lines may come from Qt's own threads, so it takes a lock.
class ClientLog {
 public:
  static constexpr int kKeptRuns = 3;                // this run's file and the two before it
  static constexpr qint64 kFileLimit = 1024 * 1024;  // bytes per run's file
  static constexpr int kMemoryLines = 4000;
  // Characters of one line; a longer one is cut, so that one flood cannot fill the memory.
  static constexpr int kLineLimit = 4000;

  // Names of the run files in their folder: "client.log" for this run, then "client.1.log"…
  static QString fileName(int runsAgo);

  ClientLog() = default;
  ~ClientLog();
  ClientLog(const ClientLog&) = delete;
  ClientLog& operator=(const ClientLog&) = delete;

  // The process's own log, once start() installed it.
  static ClientLog& instance();

  // Moves the files of earlier runs one place back (the oldest goes), opens this run's file in
  // `folder` (made when absent, readable by this user only), and takes over Qt's message handler;
  // lines still reach the handler that was there before. False when the file could not be made:
  // lines are then kept in memory only.
  bool start(const QString& folder);
  // Hands Qt's messages back to the earlier handler and closes the file.
  void stop();

  // Applied to every line before it is kept anywhere (the engine's mask: the configuration's
  // secrets and where connections go).
  void setMask(std::function<QString(const QString&)> mask);

  // Keeps one line, as the message handler does: `head` (the time, level and category, the
  // client's own words) as it is, `line` masked.
  void append(const QString& line) { append(QString(), line); }
  void append(const QString& head, const QString& line);
  // This run's lines, oldest first.
  QStringList lines() const;
  QString folder() const;

 private:
  static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

  // Recursive: a mask that logs must not lock the thread out of its own log.
  mutable QRecursiveMutex _mutex;
  std::function<QString(const QString&)> _mask;
  std::deque<QString> _lines;
  std::unique_ptr<QFile> _file;
  qint64 _written = 0;
  bool _full = false;
  QString _folder;
  QtMessageHandler _previous = nullptr;
  bool _installed = false;
};

}  // namespace orvex

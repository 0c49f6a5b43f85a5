// Folders for files only this user may read or replace: where they go, and which existing ones are
// refused (another local user is assumed hostile).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/private_folder.h"

using namespace orvex;

namespace {
// Uses lstat, so a link is described itself and not its target. The mask keeps the set-id and
// sticky bits, so a comparison with 0700 also proves those are clear. Returns -1 when nothing is
// at the path.
int modeOf(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return int(info.st_mode & 07777);
}
}  // namespace

class TestPrivateFolder : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void place_data() {
    QTest::addColumn<uint>("uid");
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<bool>("runtimeOurs");
    QTest::addColumn<QString>("folder");
    QTest::newRow("user with a runtime directory") << 1000u << "/run/user/1000" << true << "/run/user/1000/orvexproxy";
    QTest::newRow("root under sudo, no runtime directory") << 0u << "" << false << "/run/orvexproxy";
    // A path is given but runtimeOurs is false, so it is passed over. Uid 0 then falls back to the
    // system's run directory, where other users fall back to their home.
    QTest::newRow("root given another user's runtime directory")
        << 0u << "/run/user/1000" << false << "/run/orvexproxy";
    // Never a name in /tmp, which another user could take first.
    QTest::newRow("user without one") << 1000u << "" << false << "/home/u/.cache/orvexproxy";
    // The ownership flag is true here, so only the missing leading slash can be what rules the
    // directory out.
    QTest::newRow("relative runtime directory") << 1000u << "run" << true << "/home/u/.cache/orvexproxy";
  }
  void place() {
    QFETCH(uint, uid);
    QFETCH(QString, runtime);
    QFETCH(bool, runtimeOurs);
    QFETCH(QString, folder);
    // The run directory and home are passed in, so the choice can be checked for any uid without
    // touching the disk or the environment.
    QCOMPARE(private_folder::placeFor(QStringLiteral("orvexproxy"), uid, runtime, runtimeOurs, QStringLiteral("/run"),
                                      QStringLiteral("/home/u")),
             folder);
  }

  // What is already at the folder's place decides whether it is used.
  void existingFolders_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("reason");
    QTest::newRow("absent: made 0700") << "absent" << true << "";
    QTest::newRow("ours, 0700") << "ours-0700" << true << "";
    // The parenthesis is left open because the reason is searched for as a part of the error,
    // which may go on after the mode.
    QTest::newRow("ours, open to others") << "ours-0755" << false << "is open to other users (mode 0755";
    QTest::newRow("another user's") << "foreign" << false << "belongs to another user (uid 65534)";
    QTest::newRow("a link to a folder of ours") << "link" << false << "is a link or a file";
    QTest::newRow("a file") << "file" << false << "is a link or a file";
  }
  void existingFolders() {
    QFETCH(QString, setup);
    QFETCH(bool, accepted);
    QFETCH(QString, reason);
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("orvexproxy"));
    const QByteArray name = QFile::encodeName(path);
    if (setup.startsWith(QStringLiteral("ours")) || setup == QStringLiteral("foreign")) {
      QCOMPARE(::mkdir(name.constData(), 0700), 0);
      // mkdir's mode is cut by the umask, so asking it for 0755 could give 0700 under a strict
      // one. chmod sets the exact mode.
      if (setup == QStringLiteral("ours-0755")) QCOMPARE(::chmod(name.constData(), 0755), 0);
      if (setup == QStringLiteral("foreign")) {
        // Only root may give a folder away. The uid used below is the one the expected error
        // names.
        if (::geteuid() != 0) QSKIP("giving a folder to another user needs root");
        QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
      }
    } else if (setup == QStringLiteral("link")) {
      const QString target = root.filePath(QStringLiteral("elsewhere"));
      // The target would be accepted if opened directly, so a refusal can only come from the link.
      QCOMPARE(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
      QVERIFY(QFile::link(target, path));
    } else if (setup == QStringLiteral("file")) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Taken before open() so that a refusal can be shown to leave the mode alone: a folder found
    // at 0755 must stay 0755 and not be quietly tightened.
    const int modeBefore = modeOf(path);

    const private_folder::Folder folder = private_folder::Folder::open(path);
    QCOMPARE(folder.ok(), accepted);
    if (!accepted) {
      QVERIFY2(folder.error().contains(reason), qPrintable(folder.error()));
      QVERIFY2(folder.error().contains(path), qPrintable(folder.error()));
      QCOMPARE(modeOf(path), modeBefore);
      // A refused folder must also refuse writes, so a caller that skips ok() still cannot put a
      // secret there.
      QVERIFY(!folder.writeFile(QStringLiteral("x"), "secret"));
      return;
    }
    // Covers both accepted rows: the folder that open() had to create and the one that was already
    // there.
    QCOMPARE(modeOf(path), 0700);
    QVERIFY(folder.writeFile(QStringLiteral("x"), "secret"));
    QCOMPARE(modeOf(QDir(path).filePath(QStringLiteral("x"))), 0600);
  }

  // A link planted under the file's name is replaced, never followed.
  void filesAreNeverWrittenThroughALink() {
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("orvexproxy"));
    // Nothing is at the path yet, so open() creates the folder; the link is planted only
    // afterwards, as the folder's check would not see it.
    const private_folder::Folder folder = private_folder::Folder::open(path);
    QVERIFY(folder.ok());
    const QString victim = root.filePath(QStringLiteral("victim"));
    QFile original(victim);
    QVERIFY(original.open(QIODevice::WriteOnly));
    original.write("untouched");
    // Closing flushes the text to disk, so the later read compares what the file really holds, and
    // lets the same QFile be opened again.
    original.close();
    QVERIFY(QFile::link(victim, QDir(path).filePath(QStringLiteral("x"))));
    // The write has to succeed, not merely spare the target: the link gives way to a regular file
    // of the same name.
    QVERIFY(folder.writeFile(QStringLiteral("x"), "secret"));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), QByteArray("untouched"));
    // modeOf() does not follow links, so this is the mode of the new file itself and not that of
    // the victim.
    QCOMPARE(modeOf(QDir(path).filePath(QStringLiteral("x"))), 0600);
    QVERIFY(!QFileInfo(QDir(path).filePath(QStringLiteral("x"))).isSymLink());
  }
};

QTEST_GUILESS_MAIN(TestPrivateFolder)
#include "tst_private_folder.moc"

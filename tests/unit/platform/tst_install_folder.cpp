/*
 * Feeds access lists written out as data rows to grantsReplacingToNonAdministrators(), so no real
 * folder is read. Each row gives the entries, whether a list exists at all, and the expected
 * answer. An entry holds grant or denial, the account's SID, the access mask, and whether it
 * applies to new children only.
 */
#include <QtTest>

#include "platform/install_folder.h"

using orvex::install_folder::AccessEntry;
using orvex::install_folder::grantsReplacingToNonAdministrators;

// Lets the list serve as a test data column. The macro has to stand at global scope, outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(QList<AccessEntry>)

namespace {
const QString kSystem = QStringLiteral("S-1-5-18");
const QString kAdministrators = QStringLiteral("S-1-5-32-544");
const QString kTrustedInstaller = QStringLiteral("S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464");
const QString kUsers = QStringLiteral("S-1-5-32-545");
const QString kAuthenticatedUsers = QStringLiteral("S-1-5-11");
const QString kCreatorOwner = QStringLiteral("S-1-3-0");
const QString kAnn = QStringLiteral("S-1-5-21-1004336348-1177238915-682003330-1001");
constexpr quint32 kFullControl = 0x1F01FF;
constexpr quint32 kReadExecute = 0x1200A9;
// Lacks 0x40000, the bit that lets users change the access list in a row below, but contains 0x4,
// the bit for adding files. That one is enough for a grant of this mask to count.
constexpr quint32 kModify = 0x1301BF;
// Shares no bit with kFullControl, so comparing against the specific rights alone would miss it.
constexpr quint32 kGenericAll = 0x10000000;
}  // namespace

// Whether a folder's (or file's) access list lets someone who is not an administrator replace
// what the elevated client runs, as Windows' own lists read.
class TestInstallFolder : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void replacingRights_data() {
    QTest::addColumn<QList<AccessEntry>>("entries");
    QTest::addColumn<bool>("hasList");
    QTest::addColumn<bool>("writable");
    // C:\Program Files\OrvexProxy as an installer leaves it.
    const QList<AccessEntry> programFiles{
        {true, kTrustedInstaller, kFullControl, false}, {true, kSystem, kFullControl, false},
        {true, kAdministrators, kFullControl, false},   {true, kUsers, kReadExecute, false},
        {true, kCreatorOwner, kGenericAll, true},       {true, QStringLiteral("S-1-15-2-1"), kReadExecute, false}};
    // False although three entries give full control: those accounts are trusted with it. Users
    // only read and execute, and the creator-owner entry is for new children, not for the folder
    // itself.
    QTest::newRow("Program Files") << programFiles << true << false;
    // A zip unpacked into the user's Downloads: the user has full control.
    QTest::newRow("the user's Downloads") << QList<AccessEntry>{{true, kSystem, kFullControl, false},
                                                                {true, kAdministrators, kFullControl, false},
                                                                {true, kAnn, kFullControl, false}}
                                          << true << true;
    // C:\OrvexProxy made by hand: Authenticated Users may modify (the root of C: gives that).
    QTest::newRow("a folder at the root of C:")
        << QList<AccessEntry>{{true, kAdministrators, kFullControl, false}, {true, kAuthenticatedUsers, kModify, false}}
        << true << true;
    // One extra bit turns the answer: 0x1200A9 alone is harmless in the Program Files row, while
    // with 0x4 it becomes 0x1200AD and counts as replacing.
    QTest::newRow("users may only add files")
        << QList<AccessEntry>{{true, kUsers, 0x4 | kReadExecute, false}} << true << true;
    // Whoever can rewrite the list can grant themselves the rest, so 0x40000 counts even without
    // any right to write files.
    QTest::newRow("users may change the access list")
        << QList<AccessEntry>{{true, kUsers, 0x40000 | kReadExecute, false}} << true << true;
    // The same mask as in the row for C:'s root, yet false, because the last field keeps it from
    // applying to the folder being judged.
    QTest::newRow("a grant for new children only")
        << QList<AccessEntry>{{true, kUsers, kModify, true}} << true << false;
    QTest::newRow("a denial is no grant") << QList<AccessEntry>{{false, kUsers, kFullControl, false}} << true << false;
    // This row and the next pass the same empty list and differ only in hasList, so the function
    // cannot tell them apart by the entries.
    QTest::newRow("no access list: everyone") << QList<AccessEntry>{} << false << true;
    QTest::newRow("an empty list: no one") << QList<AccessEntry>{} << true << false;
  }
  void replacingRights() {
    QFETCH(QList<AccessEntry>, entries);
    QFETCH(bool, hasList);
    QFETCH(bool, writable);
    QCOMPARE(grantsReplacingToNonAdministrators(entries, hasList), writable);
  }
};

QTEST_GUILESS_MAIN(TestInstallFolder)
#include "tst_install_folder.moc"

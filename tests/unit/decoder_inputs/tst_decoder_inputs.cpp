/*
 * Replays stored fuzz inputs through their decoders as ordinary test rows, with no fuzzer needed.
 * Inputs lie in corpus and regressions folders below ORVEX_FUZZ_INPUTS, in a subfolder that must
 * bear the target's name. The data slot turns each one into a row holding the target's index and
 * the path, and the test slot reads the bytes and calls that target's entry.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include "targets.h"

using namespace orvex;

class TestDecoderInputs : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void everyTargetHasSeeds();
  void inputPassesItsDecoder_data();
  void inputPassesItsDecoder();
};

namespace {

QDir inputRoot() {
  return QDir(QStringLiteral(ORVEX_FUZZ_INPUTS));
}

}  // namespace

void TestDecoderInputs::everyTargetHasSeeds() {
  for (const fuzz::Target& target : fuzz::kTargets) {
    const QDir seeds(inputRoot().filePath(QStringLiteral("corpus/") + QString::fromLatin1(target.name)));
    QVERIFY2(!seeds.entryList(QDir::Files).isEmpty(), target.name);
  }
}

void TestDecoderInputs::inputPassesItsDecoder_data() {
  QTest::addColumn<int>("target");
  QTest::addColumn<QString>("path");
  int rows = 0;
  for (int i = 0; i < int(std::size(fuzz::kTargets)); ++i) {
    for (const char* kind : {"corpus", "regressions"}) {
      const QString dir =
          inputRoot().filePath(QString::fromLatin1(kind) + u'/' + QString::fromLatin1(fuzz::kTargets[i].name));
      // A folder that does not exist simply yields no entries, so a target may go without
      // regressions; everyTargetHasSeeds insists on the corpus.
      QDirIterator files(dir, QDir::Files);
      while (files.hasNext()) {
        const QString path = files.next();
        QTest::newRow(qPrintable(QString::fromLatin1(fuzz::kTargets[i].name) + u'/' + QString::fromLatin1(kind) + u'/' +
                                 QFileInfo(path).fileName()))
            << i << path;
        ++rows;
      }
    }
  }
  // Catches a wrong input root, which would otherwise leave nothing to replay.
  QVERIFY(rows > 0);
}

// A decoder fault aborts inside the entry, which fails this test as it would a fuzz run.
void TestDecoderInputs::inputPassesItsDecoder() {
  QFETCH(int, target);
  QFETCH(QString, path);
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray input = file.readAll();
  QCOMPARE(
      fuzz::kTargets[target].entry(reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size())),
      0);
}

QTEST_GUILESS_MAIN(TestDecoderInputs)
#include "tst_decoder_inputs.moc"

/*
 * Times the string table's construction, its lookups, argument formatting and the building of a
 * legal document, each in its own QBENCHMARK block that Qt Test repeats.
 */
#include <QtTest>

#include "l10n/app_strings.h"
#include "legal/legal_docs.h"

using namespace orvex;

// Every Tr.t() binding of every visible screen runs one lookup when the language changes.
class BenchAppStrings : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void buildTable() {
    QBENCHMARK {
      AppStringTable table(appStringRows(), QStringLiteral("@handle"));
    }
  }

  void lookupEveryKey() {
    const AppStrings strings(AppLanguage::ru);
    // Collected before the timed block, so only the lookups are measured.
    const QStringList keys = AppStringTable::builtIn().keys(AppLanguage::ru);
    qsizetype total = 0;
    QBENCHMARK {
      for (const QString& key : keys) total += strings[key].size();
    }
    // Using the sum keeps the lookups from being optimised away, and fails the run if every string
    // came back empty.
    QVERIFY(total > 0);
  }

  void formatTwoArguments() {
    const AppStrings strings(AppLanguage::ru);
    const QVariantList args{150, 25000};
    QBENCHMARK {
      strings.format(QStringLiteral("sub.notice.topUpRange"), args);
    }
  }

  void buildLegalDocument() {
    QBENCHMARK {
      makeLegalDoc(LegalDocKind::terms, AppLanguage::ru, QStringLiteral("@handle"), QStringLiteral("example.invalid"));
    }
  }
};

QTEST_GUILESS_MAIN(BenchAppStrings)
#include "bench_app_strings.moc"

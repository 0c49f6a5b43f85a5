/*
 * Checks that a reported version and build number replace the built-in ones in the version line,
 * and that blank ones do not.
 */
#include <QCoreApplication>
#include <QTest>

#include "app/app_config.h"

using namespace orvex;

class AppConfigTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void loadVersionInfo_data() {
    QTest::addColumn<QString>("reportedVersion");
    QTest::addColumn<QVariant>("reportedBuild");
    QTest::addColumn<QString>("line");
    QTest::newRow("nothing reported") << "" << QVariant() << "OrvexProxy · v1.0.0 (?)";
    QTest::newRow("blank values") << "   " << QVariant(" ") << "OrvexProxy · v1.0.0 (?)";
    // The version keeps its trailing blank, which together with the separator gives two blanks
    // before the bracket.
    QTest::newRow("both reported, kept untrimmed") << "2.3.1 " << QVariant("417") << "OrvexProxy · v2.3.1  (417)";
    QTest::newRow("only the build") << "" << QVariant("9") << "OrvexProxy · v1.0.0 (9)";
  }
  void loadVersionInfo() {
    QFETCH(QString, reportedVersion);
    QFETCH(QVariant, reportedBuild);
    // These fields are static and loadVersionInfo overwrites them. Without the reset, 2.3.1 from
    // one row would still show in the next.
    AppConfig::version = QStringLiteral("1.0.0");
    AppConfig::buildNumber = QStringLiteral("?");
    QCoreApplication::setApplicationVersion(reportedVersion);
    QCoreApplication::instance()->setProperty(kBuildNumberProperty, reportedBuild);
    AppConfig::loadVersionInfo();
    QTEST(AppConfig::versionLine(), "line");
  }
};

QTEST_GUILESS_MAIN(AppConfigTest)
#include "app_config_test.moc"

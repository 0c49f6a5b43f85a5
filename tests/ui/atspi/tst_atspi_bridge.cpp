// The login screen as a Linux screen reader meets it: through Qt's AT-SPI bridge on the
// accessibility bus, read by a separate process. The fields, the buttons and the language switch
// are there with their roles and names, icon glyphs are not, and an action sent over the bus
// works the control.
#include <QDeadlineTimer>
#include <QProcess>
#include <QQmlExtensionPlugin>
#include <QTest>

#include "core/qml_registry.h"
#include "settings/settings_service.h"
#include "support/client_fixture.h"
#include "support/keep_gl_driver.h"

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

using namespace orvex;

namespace {

struct Node {
  int depth = 0;
  QString role;
  QString name;
  QStringList states;
};

}  // namespace

class TstAtspiBridge : public QObject, test::ClientFixture {
  Q_OBJECT

  // Runs the reader while this process keeps answering the bus; its output, or empty on failure.
  QString runReader(const QStringList& extra, int* exitCode = nullptr) {
    QProcess reader;
    reader.start(QStringLiteral(ORVEX_ATSPI_TREE_PATH), QStringList{QCoreApplication::applicationName()} + extra);
    QDeadlineTimer deadline(60000);
    while (reader.state() != QProcess::NotRunning && !deadline.hasExpired()) QTest::qWait(50);
    if (reader.state() != QProcess::NotRunning) {
      reader.kill();
      reader.waitForFinished(2000);
      qWarning() << "the reader did not finish";
    }
    if (exitCode) *exitCode = reader.exitCode();
    const QString errors = QString::fromUtf8(reader.readAllStandardError());
    if (!errors.isEmpty()) qWarning().noquote() << errors;
    return QString::fromUtf8(reader.readAllStandardOutput());
  }

  static QList<Node> parse(const QString& text) {
    QList<Node> nodes;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const QStringList parts = line.split(QLatin1Char('\t'));
      if (parts.size() < 4) continue;
      nodes.append(
          {parts.at(0).toInt(), parts.at(1), parts.at(2), parts.at(3).split(QLatin1Char(','), Qt::SkipEmptyParts)});
    }
    return nodes;
  }

  // The tree once the login screen is in it (the bridge registers a moment after start).
  QList<Node> loginTree() {
    QDeadlineTimer deadline(60000);
    QList<Node> nodes;
    while (!deadline.hasExpired()) {
      nodes = parse(runReader({}));
      for (const Node& node : nodes)
        if (node.name == QStringLiteral("Sign in with Telegram")) return nodes;
      QTest::qWait(500);
    }
    return nodes;
  }

  static const Node* find(const QList<Node>& nodes, const QString& name) {
    for (const Node& node : nodes)
      if (node.name == name) return &node;
    return nullptr;
  }

 private Q_SLOTS:
  void initTestCase() {
    setUpClient(QStringLiteral("OrvexProxyAtspi"));
    QVERIFY2(_backend.start(QStringLiteral(ORVEX_DEV_BACKEND_PATH)), qPrintable(_backend.output()));
    startClient({});
    if (QTest::currentTestFailed()) return;
    QVERIFY(waitFor(QStringLiteral("loginTelegramButton"), 20000));
  }

  void cleanupTestCase() {
    test::keepGlDriverLoaded();
    shutDownClient();
    _backend.stop();
  }

  void loginControlsAreOnTheBus() {
    const QList<Node> nodes = loginTree();
    QStringList dump;
    for (const Node& node : nodes)
      dump << QString(node.depth, QLatin1Char(' ')) + node.role + QStringLiteral(" \"") + node.name + QLatin1Char('"');
    const QString tree = dump.join(QLatin1Char('\n'));

    struct Expected {
      QString name;
      QStringList roles;
    };
    const QList<Expected> expected = {
        {QStringLiteral("Sign in with Telegram"), {QStringLiteral("push button"), QStringLiteral("button")}},
        {QStringLiteral("Email address"), {QStringLiteral("entry"), QStringLiteral("text")}},
        {QStringLiteral("Send code"), {QStringLiteral("push button"), QStringLiteral("button")}},
        {QStringLiteral("English"), {QStringLiteral("radio button")}},
        {QStringLiteral("Русский"), {QStringLiteral("radio button")}},
        {QStringLiteral("Terms of Service"), {QStringLiteral("link")}},
    };
    for (const Expected& want : expected) {
      const Node* node = find(nodes, want.name);
      QVERIFY2(node, qPrintable(QStringLiteral("no \"%1\" on the bus:\n%2").arg(want.name, tree)));
      QVERIFY2(want.roles.contains(node->role), qPrintable(want.name + QStringLiteral(" is a ") + node->role));
      QVERIFY2(node->states.contains(QStringLiteral("focusable")), qPrintable(want.name));
    }
    QVERIFY(find(nodes, QStringLiteral("English"))->states.contains(QStringLiteral("checked")));
    QVERIFY(!find(nodes, QStringLiteral("Русский"))->states.contains(QStringLiteral("checked")));
    // Icon glyphs are ligature names: a screen reader must not read them out.
    for (const QString& glyph : {QStringLiteral("mail_outline"), QStringLiteral("send"), QStringLiteral("dialpad")})
      QVERIFY2(!find(nodes, glyph), qPrintable(glyph + QStringLiteral(" is on the bus")));
  }

  // An action sent over the bus works the control, as a screen reader's "activate" does.
  void actionOverTheBus() {
    int exitCode = -1;
    runReader({QStringLiteral("press"), QStringLiteral("Русский")}, &exitCode);
    QCOMPARE(exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(settings()->appLanguage() == AppLanguage::ru, 10000);
    QDeadlineTimer deadline(30000);
    const Node* russian = nullptr;
    QList<Node> nodes;
    while (!deadline.hasExpired()) {
      nodes = parse(runReader({}));
      russian = find(nodes, QStringLiteral("Русский"));
      if (russian && russian->states.contains(QStringLiteral("checked")) &&
          find(nodes, QStringLiteral("Войти через Telegram")))
        break;
      QTest::qWait(300);
    }
    QVERIFY(russian && russian->states.contains(QStringLiteral("checked")));
    QVERIFY2(find(nodes, QStringLiteral("Войти через Telegram")), "the names follow the language");
    QVERIFY(find(nodes, QStringLiteral("Адрес электронной почты")));
  }
};

QTEST_MAIN(TstAtspiBridge)
#include "tst_atspi_bridge.moc"

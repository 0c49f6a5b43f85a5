/*
 * Runs links through ExternalLinks::run() and checks three results together: the returned bool,
 * what the launcher recorded and the text left in the snack bar. A scripted launcher takes the
 * place of the system's handler, so no browser or app starts. init() builds a new launcher, window
 * and QML page before every data row, so the record and the message start empty each time. The
 * tests cover links refused before the launcher, links the launcher cannot open, and a page that
 * is hidden or gone.
 */
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "platform/external_link.h"
#include "support/await.h"

using namespace orvex;

namespace {

// Records what reached the system's handler and answers as told.
class RecordingLauncher : public UrlLauncher {
 public:
  enum class Answer { accept, decline, fail };
  Answer answer = Answer::accept;
  QList<QUrl> opened;

  // The URL is recorded before the answer is chosen, so a launch that fails still counts as one
  // attempt. As this is a coroutine, the throw is kept in the returned task and comes out where
  // that task is awaited, not at the call to open().
  QCoro::Task<bool> open(QUrl url) override {
    opened.append(url);
    if (answer == Answer::fail) throw std::runtime_error("no handler for this kind of link");
    co_return answer == Answer::accept;
  }
};

// A page holding a snack bar with the kit's show(text).
const char* kPage = R"(
import QtQuick
Item {
    width: 200; height: 200
    Item {
        objectName: "snack"
        property string message: ""
        function show(text) { message = text }
    }
}
)";

}  // namespace

class TstExternalLink : public QObject {
  Q_OBJECT

  std::shared_ptr<RecordingLauncher> _launcher;
  // Declared before the window and the page so that it is destroyed after them; items made from
  // QML must not outlive their engine.
  QQmlEngine _engine;
  std::unique_ptr<QQuickWindow> _window;
  std::unique_ptr<QQuickItem> _page;

  // The pointer belongs to the page's tree and dangles once _page is reset. With _page null this
  // must not be called at all.
  QQuickItem* snack() const { return _page->findChild<QQuickItem*>(QStringLiteral("snack")); }

 private Q_SLOTS:
  void init() {
    _launcher = std::make_shared<RecordingLauncher>();
    _window = std::make_unique<QQuickWindow>();
    QQmlComponent component(&_engine);
    component.setData(kPage, QUrl());
    // A QML error, or a root that is not an Item, leaves _page null; the check below then reports
    // the component's error, and QtTest skips the test function.
    _page.reset(qobject_cast<QQuickItem*>(component.create()));
    QVERIFY2(_page, qPrintable(component.errorString()));
    // This sets only the visual parent. The window does not own the page, which is still deleted
    // through _page.
    _page->setParentItem(_window->contentItem());
  }

  void cleanup() {
    _page.reset();
    _window.reset();
  }

  void onlyExpectedKindsOfLinkReachTheSystem_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("handedOver");

    QTest::newRow("web page") << "https://orvexproxy.invalid/legal/terms" << true;
    QTest::newRow("Telegram web link") << "https://t.me/orvexproxy_support_bot" << true;
    QTest::newRow("Telegram app link") << "tg://resolve?domain=orvexproxy_support_bot" << true;
    QTest::newRow("plain http to loopback") << "http://127.0.0.1:8787/dev/telegram/abc" << true;
    QTest::newRow("plain http to localhost") << "http://localhost:8787/legal/privacy" << true;
    QTest::newRow("plain http elsewhere") << "http://orvexproxy.invalid/legal/terms" << false;
    QTest::newRow("https without host") << "https:///legal/terms" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    // The drive letter and colon have the form of a URL scheme, so a path like this must not pass
    // merely for having one.
    QTest::newRow("program") << "C:\\Windows\\System32\\calc.exe" << false;
    QTest::newRow("no scheme") << "orvexproxy.invalid/legal/terms" << false;
    QTest::newRow("empty") << "" << false;
  }

  void onlyExpectedKindsOfLinkReachTheSystem() {
    QFETCH(QString, url);
    QFETCH(bool, handedOver);
    const bool opened = test::runTask(ExternalLinks::run(_launcher, snack(), url));
    QCOMPARE(opened, handedOver);
    // A refused link must be stopped before the launcher, so its record stays empty; checking the
    // returned false alone would not tell a refusal from a declined launch.
    QCOMPARE(_launcher->opened.size(), handedOver ? 1 : 0);
    if (handedOver) QCOMPARE(_launcher->opened.constFirst(), QUrl(url));
    // A refused link tells the user the same way as one the system could not open.
    QCOMPARE(snack()->property("message").toString(), handedOver ? QString() : QStringLiteral("Could not open ") + url);
  }

  void aLinkTheSystemCannotOpenIsReported_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("handler declines") << int(RecordingLauncher::Answer::decline);
    QTest::newRow("launch fails") << int(RecordingLauncher::Answer::fail);
  }

  // The link is of an expected kind, so it reaches the launcher in both rows. Declining and
  // throwing must look the same to the caller: false, one attempt and one message, with no
  // exception leaving run().
  void aLinkTheSystemCannotOpenIsReported() {
    QFETCH(int, answer);
    _launcher->answer = RecordingLauncher::Answer(answer);
    const QString url = QStringLiteral("tg://resolve?domain=orvexproxy_support_bot");
    QVERIFY(!test::runTask(ExternalLinks::run(_launcher, snack(), url)));
    QCOMPARE(_launcher->opened.size(), 1);
    QCOMPARE(snack()->property("message").toString(), QStringLiteral("Could not open ") + url);
  }

  void aScreenNoLongerShownGetsNoSnackBar() {
    _launcher->answer = RecordingLauncher::Answer::decline;
    // Hiding the page also hides the snack item inside it, which still exists and could take a
    // message.
    _page->setVisible(false);
    QVERIFY(!test::runTask(ExternalLinks::run(_launcher, snack(), QStringLiteral("https://t.me/x"))));
    QVERIFY(snack()->property("message").toString().isEmpty());

    // A screen that went away while the system was asked: nothing to tell, nothing breaks.
    QPointer<QQuickItem> gone = snack();
    // Deleting the page clears the QPointer, so run() gets a null item here rather than a dangling
    // one. The later reset in cleanup() then does nothing.
    _page.reset();
    QVERIFY(!test::runTask(ExternalLinks::run(_launcher, gone, QStringLiteral("https://t.me/x"))));
  }
};

// QQuickWindow needs a GUI application object, so the GUI-less main of the other tests would not
// do.
QTEST_MAIN(TstExternalLink)
#include "tst_external_link.moc"

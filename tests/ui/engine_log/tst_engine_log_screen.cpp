// The engine log page over the real VPN service, whose engine is a fake with lines of its own:
// what the page shows, read back from its items, and what its copy action puts on the clipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <memory>

#include "app/qml_services.h"
#include "router/app_router.h"
#include "settings/settings_service.h"
#include "support/await.h"
#include "support/signed_in_auth.h"
#include "support/vpn_test_support.h"
#include "vpn/vpn_service.h"

// Loads the engine log page into a window and checks its items and the system clipboard against
// lines fed to a fake engine. Each data row calls build, which creates the engine, settings, VPN
// service, auth, router and QML engine in turn, then opens the page by its route. The tests then
// reach the page only through its item tree, by objectName, and through simulated clicks. New
// lines go in through the engine, whose watchers are told of the change. After each row cleanup
// takes everything down again, users before what they use.
Q_IMPORT_QML_PLUGIN(OrvexPlugin)

using namespace orvex;

// Lets the type be stored in a QVariant, which is how addColumn and QFETCH carry it; the macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(orvex::AppLanguage)

namespace {

using test::SignedInAuth;

// The fake engine with output lines the test sets, announced as the driver announces its tail.
class LoggingEngine : public test::FakeVpnEngine {
 public:
  QStringList logLines() const override { return _lines; }
  void watchLog(QObject* receiver, std::function<void()> onChange) override {
    _watchers.emplace_back(receiver, std::move(onChange));
  }
  // Stores the new list before calling the watchers, so a callback that reads logLines() already
  // gets it. The list is replaced, not appended to.
  void setLines(const QStringList& lines) {
    _lines = lines;
    for (const auto& [receiver, onChange] : _watchers)
      if (receiver) onChange();
  }

 private:
  QStringList _lines;
  // The QPointer turns null once its receiver is destroyed, and setLines then skips that callback;
  // entries themselves are not removed.
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> _watchers;
};

// Depth-first search that tests the item itself before its children and returns the first match,
// visible or not, or null if there is none.
QQuickItem* findItem(QQuickItem* item, const QString& name) {
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = findItem(child, name)) return found;
  return nullptr;
}

void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
  if (item->objectName() == name) found.append(item);
  for (QQuickItem* child : item->childItems()) collect(child, name, found);
}

}  // namespace

class TestEngineLogScreen : public QObject {
  Q_OBJECT

  test::FakeVpnApi api;
  // Members are destroyed in reverse order of declaration, so the view goes first and the engine
  // outlives the service that was given a reference to it.
  std::unique_ptr<LoggingEngine> engine;
  std::unique_ptr<test::TestSettings> settings;
  std::unique_ptr<VpnService> vpn;
  std::unique_ptr<SignedInAuth> auth;
  std::unique_ptr<AppRouter> router;
  std::unique_ptr<QQmlEngine> qml;
  std::unique_ptr<QQuickView> view;

  // A failed check in here returns from this method only, so callers must test currentTestFailed()
  // before touching the view.
  void build(AppLanguage language, const QStringList& lines) {
    engine = std::make_unique<LoggingEngine>();
    // No service exists yet, so there is no watcher to call: the first lines are simply in place
    // when the page opens.
    engine->setLines(lines);
    settings = std::make_unique<test::TestSettings>();
    test::runTask(settings->settings->setAppLanguage(language));
    vpn = std::make_unique<VpnService>(api, *settings->settings, *engine);
    auth = std::make_unique<SignedInAuth>();
    router = std::make_unique<AppRouter>(auth.get(), QStringLiteral("/engine-log"));
    qml = std::make_unique<QQmlEngine>();
    qml->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QmlServices services;
    services.publish<SettingsService>(settings->settings.get());
    services.publish<AuthService>(auth.get());
    services.publish<VpnService>(vpn.get());
    services.publish<AppRouter>(router.get());
    // The services must be attached before setSource below, which creates the page in this QML
    // engine.
    services.attachTo(*qml);
    view = std::make_unique<QQuickView>(qml.get(), nullptr);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(430, 700);
    const QString url = router->screenUrl(QStringLiteral("/engine-log"));
    QVERIFY2(url.endsWith(QStringLiteral("/ui/screens/settings/EngineLogScreen.qml")), qPrintable(url));
    view->setSource(QUrl(url));
    QVERIFY2(view->status() == QQuickView::Ready, qPrintable(QDebug::toString(view->errors())));
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
  }

  QQuickItem* find(const QString& name) const { return findItem(view->contentItem(), name); }

  // The texts of the line items, top to bottom, each checked to be shown as plain text.
  QStringList shownLines() const {
    QList<QQuickItem*> items;
    collect(view->contentItem(), QStringLiteral("engineLogLine"), items);
    // Child order need not be the order on screen, so the items are sorted by y, which is relative
    // to each item's parent.
    std::sort(items.begin(), items.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    QStringList texts;
    for (QQuickItem* item : items) {
      // The marker stands in for the whole list, so a comparison with the expected lines fails and
      // its message names the reason.
      if (item->property("textFormat").toInt() != int(Qt::PlainText)) return {QStringLiteral("<not plain text>")};
      texts.append(item->property("text").toString());
    }
    return texts;
  }

  void click(QQuickItem* item) {
    QVERIFY(item);
    // Mouse events take window coordinates, so the middle is mapped from the item: a 40 by 20 item
    // at scene position (100, 50) is clicked at (120, 60).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  }

 private Q_SLOTS:
  // Runs after every data row, failed ones too. Without it the next build would replace the engine
  // first, while the old service still referred to it.
  void cleanup() {
    view.reset();
    qml.reset();
    router.reset();
    vpn.reset();
    auth.reset();
    settings.reset();
    engine.reset();
  }

  void showsAndCopiesTheLines_data() {
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("copied");
    // Tags and the &amp; entity would vanish or change if a label read them as rich text, so they
    // must come back literally.
    QTest::newRow("English, markup") << AppLanguage::en
                                     << QStringList{"INFO[0000] <b>inbound</b>/tun[tun-in]: started",
                                                    "WARN[0001] <img src=\"http://127.0.0.1:1/x.png\"> &amp; done",
                                                    "INFO[0002] sing-box started (1.2s)"}
                                     << QStringLiteral("Engine log") << QStringLiteral("Copied");
    QTest::newRow("Russian, one line") << AppLanguage::ru << QStringList{"ERROR[0003] <i>dns</i>: ошибка"}
                                       << QStringLiteral("Журнал движка") << QStringLiteral("Скопировано");
  }

  void showsAndCopiesTheLines() {
    QFETCH(AppLanguage, language);
    QFETCH(QStringList, lines);
    QFETCH(QString, title);
    QFETCH(QString, copied);
    // A known text, so the later comparison can't pass on what an earlier row left in the
    // clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    build(language, lines);
    if (QTest::currentTestFailed()) return;

    QCOMPARE(shownLines(), lines);
    QVERIFY(!find(QStringLiteral("engineLogEmpty"))->isVisible());
    QList<QQuickItem*> texts;
    // An empty name matches the items without an objectName; the title is looked for among those
    // by its text.
    collect(view->contentItem(), QString(), texts);
    bool titleShown = false;
    for (QQuickItem* item : texts) titleShown = titleShown || item->property("text").toString() == title;
    QVERIFY(titleShown);

    click(find(QStringLiteral("engineLogCopy")));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), lines.join(u'\n'));
    QTRY_VERIFY(find(QStringLiteral("engineLogSnackBar"))->property("shown").toBool());
    QCOMPARE(find(QStringLiteral("engineLogSnackBarText"))->property("text").toString(), copied);

    // A new line from the engine shows without reopening the page, and is copied with the rest.
    const QStringList more = lines + QStringList{QStringLiteral("INFO[0009] <u>later</u>")};
    engine->setLines(more);
    QTRY_COMPARE(shownLines(), more);
    click(find(QStringLiteral("engineLogCopy")));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), more.join(u'\n'));
  }

  void emptyLogSaysSoAndCopiesNothing_data() {
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<QString>("empty");
    QTest::newRow("English") << AppLanguage::en << QStringLiteral("No engine output yet.");
    QTest::newRow("Russian") << AppLanguage::ru << QStringLiteral("Движок пока ничего не вывел.");
  }

  void emptyLogSaysSoAndCopiesNothing() {
    QFETCH(AppLanguage, language);
    QFETCH(QString, empty);
    // Stays in the clipboard unless the copy action writes something, even an empty string.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    build(language, {});
    if (QTest::currentTestFailed()) return;
    QCOMPARE(shownLines(), QStringList());
    QQuickItem* note = find(QStringLiteral("engineLogEmpty"));
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->property("text").toString(), empty);
    click(find(QStringLiteral("engineLogCopy")));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    QVERIFY(!find(QStringLiteral("engineLogSnackBar"))->property("shown").toBool());
  }
};

QTEST_MAIN(TestEngineLogScreen)
#include "tst_engine_log_screen.moc"

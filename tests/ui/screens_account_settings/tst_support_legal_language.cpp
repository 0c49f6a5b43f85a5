/*
 * Loads the support, legal and language screens one at a time into a shared window and checks what
 * they show, send and store. The settings, loopback backend, QML engine and window are built once
 * for the whole run. A support test first sets the user and calls `useBackendAs`, then `show`,
 * because the screen begins loading its threads as it is created. `cleanup` drops the screen and
 * restores English, while the user and the published support client stay until the next test
 * replaces them.
 */
#include <QCoro/QCoroQml>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "api/api_client.h"
#include "app/qml_services.h"
#include "dev_backend.h"
#include "platform/preferences_store.h"
#include "settings/settings_service.h"
#include "support/signed_in_auth.h"
#include "support/support_service.h"

Q_IMPORT_QML_PLUGIN(OrvexPlugin)

using namespace orvex;

namespace {

// Takes the token by value: a coroutine copies its parameters into its own frame, so the text
// lives as long as the task does.
QCoro::Task<std::optional<QString>> yieldToken(std::optional<QString> token) {
  co_return token;
}

// Signed in, with whatever account summary the test gives.
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
  // A hidden item ends the search for its whole branch. Null is accepted, so a search without a
  // screen simply finds nothing.
  if (!item || !item->isVisible()) return;
  if (item->objectName() == name) found.append(item);
  for (QQuickItem* child : item->childItems()) collect(child, name, found);
}

}  // namespace

// The support, legal and language screens as QML builds them, over the real support service
// talking to the stand-in backend on loopback.
class TstSupportLegalLanguage : public QObject {
  Q_OBJECT

  QTemporaryDir _dir;
  std::unique_ptr<PreferencesStore> _prefs;
  std::unique_ptr<SettingsService> _settings;
  test::SignedInAuth _auth;
  std::unique_ptr<dev::DevBackend> _backend;
  std::unique_ptr<QQmlEngine> _engine;
  std::unique_ptr<QQuickWindow> _window;
  // Owned here: the visual parent that show() sets does not take ownership.
  std::unique_ptr<QQuickItem> _screen;

  // The support screens' shared client, with the services beside it.
  void publish(std::shared_ptr<SharedSupportClient> supportClient = {}) {
    QmlServices services;
    services.publish<SettingsService>(_settings.get());
    services.publish<AuthService>(&_auth);
    if (supportClient) services.provide(std::move(supportClient));
    services.attachTo(*_engine);
  }

  void useBackendAs(std::optional<QString> token, const QString& baseUrl) {
    // Both lambdas capture by value because they run later, when a client or a token is asked for
    // and this call has long returned.
    publish(std::make_shared<SharedSupportClient>(
        [token, baseUrl] { return std::make_shared<ApiClient>([token] { return yieldToken(token); }, baseUrl); }));
  }

  QQuickItem* show(const QString& file, const QVariantMap& properties = {}) {
    // The old screen goes first, so two screens are not stacked in the window and clicks reach the
    // new one.
    _screen.reset();
    QQmlComponent component(_engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Orvex/ui/screens/") + file));
    QObject* object = component.createWithInitialProperties(properties);
    if (!object) qWarning() << component.errors();
    // A failed creation, or a root that is not an item, leaves this null; callers wrap show() in
    // QVERIFY to stop there.
    _screen.reset(qobject_cast<QQuickItem*>(object));
    if (_screen) {
      _screen->setParentItem(_window->contentItem());
      // A plain window does not size its items, so the screen gets its size here.
      _screen->setSize(QSizeF(430, 880));
    }
    return _screen.get();
  }

  QList<QQuickItem*> all(const QString& name) const {
    QList<QQuickItem*> found;
    collect(_screen.get(), name, found);
    return found;
  }
  // Returns the first match in tree order or null; for repeated items, such as the legal section
  // titles, that is the first section's.
  QQuickItem* one(const QString& name) const {
    const QList<QQuickItem*> found = all(name);
    return found.isEmpty() ? nullptr : found.constFirst();
  }
  QString textOf(const QString& name) const {
    QQuickItem* item = one(name);
    // Tells a missing field from an empty one, which matters where an empty text is the expected
    // value.
    return item ? item->property("text").toString() : QStringLiteral("<absent>");
  }

 private Q_SLOTS:
  void initTestCase() {
    QCoro::Qml::registerTypes();
    _prefs = std::make_unique<PreferencesStore>(_dir.filePath(QStringLiteral("prefs.ini")));
    _settings = std::make_unique<SettingsService>(*_prefs, [] { return QStringLiteral("en"); });
    _backend = std::make_unique<dev::DevBackend>();
    _backend->setConsole([](const QString&) {});
    // Port 0 lets the system pick a free port, so parallel runs do not collide; the tests ask
    // baseUrl() for the resulting address.
    QVERIFY(_backend->listen(0));
    _engine = std::make_unique<QQmlEngine>();
    _engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Serves the legal and language tests, which use no support client.
    publish();
    _window = std::make_unique<QQuickWindow>();
    _window->resize(430, 880);
  }

  void cleanup() {
    _screen.reset();
    // The settings are shared by the tests and outlast the screen, so the language is put back,
    // and the wait below keeps the next test from starting before the change has taken hold.
    _settings->changeAppLanguage(QStringLiteral("en"));
    QTRY_COMPARE(_settings->appLanguage(), AppLanguage::en);
  }

  void cleanupTestCase() {
    // The QML engine goes while the services published to it still exist.
    _engine.reset();
    _window.reset();
  }

  void supportShowsEarlierTicketsAsBubbles() {
    AppUser linked;
    linked.email = QStringLiteral("demo@orvex.test");
    _auth.setUser(linked);
    useBackendAs(_backend->issueToken(QString::fromLatin1(dev::DevBackend::kDemoAccountId)), _backend->baseUrl());
    QVERIFY(show(QStringLiteral("support/SupportScreen.qml")));
    // The reply contact starts as the linked address.
    QCOMPARE(textOf(QStringLiteral("supportContactField")), QStringLiteral("demo@orvex.test"));
    // The tickets arrive from the backend after the screen is up, so this waits; the bubbles are
    // counted once the thread is there.
    QTRY_VERIFY(one(QStringLiteral("supportThread_OP-1042")));
    QCOMPARE(all(QStringLiteral("supportBubbleMine")).size(), 1);
    QCOMPARE(all(QStringLiteral("supportBubbleTeam")).size(), 1);
    // Outside text stays text: the reply's quotes and section sign come through as typed.
    QCOMPARE(
        textOf(QStringLiteral("supportBubbleTeam")),
        QStringLiteral("Thanks for the report! Try \"Стелс § 2\" in the evening; we are adding capacity this week."));
    QCOMPARE(one(QStringLiteral("supportBubbleTeam"))->property("textFormat").toInt(), int(Qt::PlainText));
    // Own messages sit further to the right than the team's.
    QVERIFY(one(QStringLiteral("supportBubbleMine"))->mapToScene({0, 0}).x() >
            one(QStringLiteral("supportBubbleTeam"))->mapToScene({0, 0}).x());
  }

  void supportRefusesAnEmptyMessageWithoutSending() {
    // A signed-in user without an e-mail address, so the contact field starts empty.
    _auth.setUser(AppUser{});
    useBackendAs(_backend->issueToken(QString::fromLatin1(dev::DevBackend::kFreeAccountId)), _backend->baseUrl());
    QVERIFY(show(QStringLiteral("support/SupportScreen.qml")));
    QCOMPARE(textOf(QStringLiteral("supportContactField")), QString());
    QTRY_VERIFY(one(QStringLiteral("supportNoTickets")));
    // Counted only after the empty ticket list has arrived, so the screen's own loading request
    // cannot be mistaken for a sent message.
    const qsizetype before = _backend->requests().size();
    // Calls the screen's send function directly, which needs no visible window.
    QVERIFY(QMetaObject::invokeMethod(_screen.get(), "send"));
    QTRY_VERIFY(one(QStringLiteral("supportError")));
    QCOMPARE(textOf(QStringLiteral("supportError")), QStringLiteral("Something went wrong — please try again."));
    QTest::qWait(100);
    QCOMPARE(_backend->requests().size(), before);
  }

  void supportWithoutBackendHidesTheList() {
    _auth.setUser(AppUser{});
    useBackendAs(QStringLiteral("token"), QStringLiteral("http://127.0.0.1:9/api/v1/app"));
    QVERIFY(show(QStringLiteral("support/SupportScreen.qml")));
    QVERIFY(_screen->property("loadingThreads").toBool());
    // A failing connection can take a while to be reported, hence the longer limit.
    QTRY_VERIFY_WITH_TIMEOUT(!_screen->property("loadingThreads").toBool(), 10000);
    // The list is left out when it cannot be loaded, yet the form remains usable.
    QVERIFY(!one(QStringLiteral("supportThreads")));
    QVERIFY(one(QStringLiteral("supportSendButton")));
  }

  // After a ticket went out, "write another" brings the form back empty but for the contact.
  void writeAnotherClearsTheMessageAndKeepsTheContact() {
    _auth.setUser(AppUser{});
    useBackendAs(_backend->issueToken(QString::fromLatin1(dev::DevBackend::kFreeAccountId)), _backend->baseUrl());
    QVERIFY(show(QStringLiteral("support/SupportScreen.qml")));
    // Lets the first loading finish, so what changes afterwards comes from sending.
    QTRY_VERIFY(!_screen->property("loadingThreads").toBool());
    one(QStringLiteral("supportContactField"))->setProperty("text", QStringLiteral("@reply_here"));
    one(QStringLiteral("supportMessageField"))->setProperty("text", QStringLiteral("The tunnel drops every hour."));
    QVERIFY(QMetaObject::invokeMethod(_screen.get(), "send"));
    QTRY_VERIFY(one(QStringLiteral("supportAnotherButton")));
    QVERIFY(!one(QStringLiteral("supportMessageField")));
    // The button's `action` is a JavaScript function held in a property; calling it stands in for
    // a press.
    QJSValue action = one(QStringLiteral("supportAnotherButton"))->property("action").value<QJSValue>();
    QVERIFY(action.isCallable());
    action.call();
    QTRY_VERIFY(one(QStringLiteral("supportMessageField")));
    QVERIFY(!one(QStringLiteral("supportAnotherButton")));
    QCOMPARE(textOf(QStringLiteral("supportMessageField")), QString());
    QCOMPARE(textOf(QStringLiteral("supportContactField")), QStringLiteral("@reply_here"));
  }

  // Wherever the empty message box is clicked, the caret goes there and what is typed lands in
  // the message.
  void aClickAnywhereInTheMessageBoxTypesIntoIt_data() {
    // The positions are fractions of the box, so 1.1 down lies a tenth of its height below the
    // lower edge: at y = 110 for a box 100 high.
    QTest::addColumn<qreal>("across");
    QTest::addColumn<qreal>("down");
    QTest::newRow("first line") << 0.5 << 0.1;
    QTest::newRow("middle") << 0.5 << 0.5;
    QTest::newRow("bottom right") << 0.95 << 0.95;
    QTest::newRow("panel margin below") << 0.5 << 1.1;
  }
  void aClickAnywhereInTheMessageBoxTypesIntoIt() {
    QFETCH(qreal, across);
    QFETCH(qreal, down);
    _auth.setUser(AppUser{});
    useBackendAs(_backend->issueToken(QString::fromLatin1(dev::DevBackend::kFreeAccountId)), _backend->baseUrl());
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    QVERIFY(show(QStringLiteral("support/SupportScreen.qml")));
    QTRY_VERIFY(!_screen->property("loadingThreads").toBool());
    QQuickItem* field = one(QStringLiteral("supportMessageField"));
    QVERIFY(field);
    // The box: the scrolling area the field sits in.
    QQuickItem* box = field->parentItem()->parentItem();
    QVERIFY(box && box->inherits("QQuickFlickable"));
    QTest::qWait(600);  // the form's entry animation
    const QPointF inBox(box->width() * across, box->height() * down);
    const QPoint at = box->mapToScene(inBox).toPoint();
    QTest::mouseClick(_window.get(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(field->hasActiveFocus());
    for (const char c : QByteArrayLiteral("vpn drops")) QTest::keyClick(_window.get(), c);
    QCOMPARE(textOf(QStringLiteral("supportMessageField")), QStringLiteral("vpn drops"));
    // The window is shared, so it is hidden again for the tests that follow.
    _window->hide();
  }

  void legalDocumentFollowsTheLanguage() {
    // Switches first and opens the screen afterwards, so the Russian text is there from the start;
    // the later switch to English has to change the same open screen.
    _settings->changeAppLanguage(QStringLiteral("ru"));
    QTRY_COMPARE(_settings->appLanguage(), AppLanguage::ru);
    QVERIFY(
        show(QStringLiteral("legal/LegalDocumentScreen.qml"), {{QStringLiteral("document"), QStringLiteral("terms")}}));
    QCOMPARE(textOf(QStringLiteral("legalTitle")),
             QStringLiteral("Публичная оферта об оказании услуг доступа к VPN-сервису «Orvex Proxy»"));
    QCOMPARE(all(QStringLiteral("legalSection")).size(), 11);
    QCOMPARE(textOf(QStringLiteral("legalSectionTitle")), QStringLiteral("1. Стороны и акцепт оферты"));

    _settings->changeAppLanguage(QStringLiteral("en"));
    QTRY_COMPARE(textOf(QStringLiteral("legalTitle")),
                 QStringLiteral("Terms of Service / Public Offer Agreement — Orvex Proxy"));
    QCOMPARE(all(QStringLiteral("legalSection")).size(), 11);

    QVERIFY(show(QStringLiteral("legal/LegalDocumentScreen.qml"),
                 {{QStringLiteral("document"), QStringLiteral("privacy")}}));
    QCOMPARE(textOf(QStringLiteral("legalSectionTitle")), QStringLiteral("1. Data operator"));
  }

  // The keyboard's one stop over the document lies exactly over it, below the app bar: its focus
  // ring is drawn there.
  void legalScrollKeysCoverTheDocument() {
    QVERIFY(
        show(QStringLiteral("legal/LegalDocumentScreen.qml"), {{QStringLiteral("document"), QStringLiteral("terms")}}));
    QQuickItem* keys = one(QStringLiteral("legalScrollKeys"));
    QQuickItem* list = one(QStringLiteral("legalList"));
    QVERIFY(keys && list);
    QVERIFY(list->height() > 0);
    // Both rectangles are taken to scene coordinates because the two items may have different
    // parents.
    QCOMPARE(keys->mapRectToScene(keys->boundingRect()), list->mapRectToScene(list->boundingRect()));
    // Rules out that the two match merely by both starting at the top of the window.
    QVERIFY(list->mapToScene({0, 0}).y() > 0);
  }

  void bulletsNeedTheirSpace_data() {
    QTest::addColumn<QString>("paragraph");
    QTest::addColumn<bool>("bullet");
    QTest::addColumn<QString>("shown");
    QTest::newRow("list item") << "• Card data stays with the provider." << true
                               << "Card data stays with the provider.";
    QTest::newRow("bullet without space") << "•No space after it." << false << "•No space after it.";
    QTest::newRow("running text") << "Plain text." << false << "Plain text.";
  }

  void bulletsNeedTheirSpace() {
    QFETCH(QString, paragraph);
    QFETCH(bool, bullet);
    QFETCH(QString, shown);
    QQuickItem* item = show(QStringLiteral("legal/LegalParagraph.qml"), {{QStringLiteral("text"), paragraph}});
    QVERIFY(item);
    QCOMPARE(item->property("bullet").toBool(), bullet);
    // Gathers the non-empty texts in child order. "• Card data stays with the provider." has to
    // give the mark and the sentence as two texts, while "•No space after it." stays one text with
    // its mark.
    QStringList visibleTexts;
    for (QQuickItem* child : item->childItems())
      if (child->isVisible() && !child->property("text").toString().isEmpty())
        visibleTexts << child->property("text").toString();
    const QStringList expected = bullet ? QStringList{QStringLiteral("•"), shown} : QStringList{shown};
    QCOMPARE(visibleTexts, expected);
  }

  void languageScreenSwitchesAndStays() {
    QVERIFY(show(QStringLiteral("settings/LanguageScreen.qml")));
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    QQuickItem* russian = one(QStringLiteral("languageOption_ru"));
    QVERIFY(russian);
    const QPointF centre = russian->mapToScene(QPointF(russian->width() / 2, russian->height() / 2));
    QTest::mouseClick(_window.get(), Qt::LeftButton, {}, centre.toPoint());
    QTRY_COMPARE(_settings->appLanguage(), AppLanguage::ru);
    // Looks the option up again by name on each try, so the check does not depend on the item that
    // was clicked still being in use.
    QTRY_VERIFY(one(QStringLiteral("languageOption_ru"))->property("selected").toBool());
    QVERIFY(!one(QStringLiteral("languageOption_en"))->property("selected").toBool());
    // The choice must also have reached the preferences store, not just the running service.
    QCOMPARE(_prefs->getString(SettingsService::kLanguageKey), std::optional<QString>(QStringLiteral("ru")));
    _window->hide();
  }
};

QTEST_MAIN(TstSupportLegalLanguage)
#include "tst_support_legal_language.moc"

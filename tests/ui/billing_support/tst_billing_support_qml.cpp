/*
 * Runs small QML snippets against the C++ subscription and support services, with fakes in place
 * of the backend. A snippet starts calls as it completes and stores their results in properties,
 * which the test then polls while the event loop runs. One service and one engine serve the whole
 * run, so balance changes carry over from test to test. The checks against the starting balance of
 * 2500 therefore have to run before the top-ups, and Qt Test keeps to the order of declaration.
 */
#include <QCoro/QCoroQml>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtTest>

#include <memory>

#include "billing/billing_qml.h"
#include "support/support_service.h"
#include "unit/billing/billing_fakes.h"

// Links in the statically built QML module, so that "import Orvex" in the snippets can be
// resolved.
Q_IMPORT_QML_PLUGIN(OrvexPlugin)

using namespace orvex;
using namespace orvex::testing;

namespace {

// A support backend whose every answer is a failure of the given kind.
class FailingSupportApi : public ApiClient {
 public:
  // The base class needs a token source and an address, but the two overrides below throw instead
  // of sending a request.
  FailingSupportApi() : ApiClient(&noToken, QStringLiteral("http://127.0.0.1:9/api/v1/app")) {}
  QCoro::Task<std::optional<QString>> createSupportTicket(QString, QString) override {
    // Deliberately not an ApiException: this stands for a failure that the backend did not report.
    throw std::runtime_error("unexpected");
    // Never reached, but a co_return is what makes the function a coroutine. Without it the
    // exception would leave at the call itself, instead of being kept in the task and rethrown
    // where that is awaited.
    co_return std::nullopt;
  }
  QCoro::Task<QList<SupportTicketThread>> getMySupportTickets() override {
    throw ApiException(QStringLiteral("Network error. Check your connection."));
    co_return {};
  }
};

}  // namespace

// What the screens rely on: the published singleton, and QML calls that settle into a value
// instead of letting a failure escape into the engine.
class BillingSupportQmlTest : public QObject {
  Q_OBJECT

  FakeBillingApi api;
  FakeAuth auth;
  std::unique_ptr<SubscriptionService> service;
  // Members are destroyed in reverse order, so the engine goes before the service it exposes, and
  // the service before the fakes it was built on.
  std::unique_ptr<QQmlEngine> engine;

  // Creation is synchronous: Component.onCompleted has already run when this returns. A snippet
  // that does not compile gives null after a warning, so callers check the object first. The two
  // import lines put in front shift line numbers in QML errors by two.
  std::unique_ptr<QObject> load(const QByteArray& body) {
    QQmlComponent component(engine.get());
    component.setData("import QtQml\nimport Orvex\n" + body, QUrl(QStringLiteral("qrc:/test.qml")));
    std::unique_ptr<QObject> object(component.create());
    if (!object) qWarning() << component.errors();
    return object;
  }

 private Q_SLOTS:
  void initTestCase() {
    // Lets QML call then() on the tasks that the services return.
    QCoro::Qml::registerTypes();
    // The one promo code accepted here is the one that qmlCallsResolve redeems.
    service = std::make_unique<SubscriptionService>(api, auth, promoCodeListValidator("ORVEX100"));
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QmlServices().publish<SubscriptionService>(service.get()).attachTo(*engine);
  }

  // The engine is dropped while the service still exists, so no QML is left that could reach a
  // deleted object.
  void cleanupTestCase() { engine.reset(); }

  void singletonPublishesTheService() {
    auto object = load(R"(QtObject {
      property int balance: SubscriptionService.balanceRub
      property bool hasPlan: SubscriptionService.planName !== undefined
      property int planCount: SubscriptionService.plans.length
      property int premiumTotal: SubscriptionService.configuredPrice("premium", 500, 3, 3).totalRub
    })");
    QVERIFY(object);
    QCOMPARE(object->property("balance").toInt(), 2500);
    QCOMPARE(object->property("hasPlan").toBool(), false);
    QCOMPARE(object->property("planCount").toInt(), 4);
    QCOMPARE(object->property("premiumTotal").toInt(), 4269);
    // A unique_ptr holds the service. If the QML engine took ownership too, its garbage collector
    // could delete the object a second time.
    QCOMPARE(QQmlEngine::objectOwnership(service.get()), QQmlEngine::CppOwnership);
  }

  void qmlCallsResolve() {
    // Code 42 fails as a backend refusal with status 409, and any other code fails with a plain
    // exception, so both kinds go through the same QML call.
    api.referralOutcome = [](const QString& code) {
      if (code == u"42") throw ApiException(QStringLiteral("Conflict"), 409);
      throw std::runtime_error("not a backend failure");
    };
    auto object = load(R"(QtObject {
      property var refused
      property var broken
      property var activated
      property int balance: SubscriptionService.balanceRub
      property string promo: SubscriptionService.promoStatus
      Component.onCompleted: {
        SubscriptionService.startApplyReferralCode("42").then(r => refused = r)
        SubscriptionService.startApplyReferralCode("43").then(r => broken = r)
        SubscriptionService.startRedeemPromo(" orvex100 ")
        SubscriptionService.startActivate(250, 1, 1, "premium").then(ok => activated = ok)
      }
    })");
    QVERIFY(object);
    // This must come before the first QTRY check: those run the event loop, and the promo answer
    // could then replace "loading".
    QCOMPARE(object->property("promo").toString(), QStringLiteral("loading"));
    QTRY_VERIFY(object->property("refused").isValid());
    const QVariantMap refused = object->property("refused").toMap();
    QCOMPARE(refused.value(QStringLiteral("ok")).toBool(), false);
    QCOMPARE(refused.value(QStringLiteral("statusCode")).toInt(), 409);
    const QVariantMap broken = object->property("broken").toMap();
    QCOMPARE(broken.value(QStringLiteral("ok")).toBool(), false);
    // A failure that is not from the backend has no HTTP status, so the field may be null or
    // absent.
    QVERIFY(broken.value(QStringLiteral("statusCode")).isNull() ||
            !broken.value(QStringLiteral("statusCode")).isValid());

    QTRY_VERIFY(object->property("activated").isValid());
    QCOMPARE(object->property("activated").toBool(), true);
    QTRY_COMPARE(object->property("promo").toString(), QStringLiteral("success"));
    // Both the activation and the promo code must have settled by now, as each moves the balance:
    // 2500 - 350 + 100 = 2250. The refused referral codes leave it alone.
    QCOMPARE(object->property("balance").toInt(), 2500 - 350 + 100);
  }

  // QML hands numbers over as they were typed; a value that only wraps into range must be refused.
  void topUpFromQmlChecksTheNumberItGot_data() {
    // The amount is text so that it reaches the QML source exactly as written, with no C++
    // conversion on the way.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("credited");
    // 4294967446 is 2^32 + 150 and -4294967146 is -2^32 + 150. Cut to 32 bits, both become 150,
    // the lowest accepted amount, so a check made after the conversion would let them through.
    QTest::newRow("wraps to 150 as an int") << "4294967446" << 0;
    QTest::newRow("negative, wraps to 150") << "-4294967146" << 0;
    QTest::newRow("not whole") << "150.5" << 0;
    QTest::newRow("not a number") << "NaN" << 0;
    QTest::newRow("infinite") << "Infinity" << 0;
    QTest::newRow("lowest accepted") << "150" << 150;
    QTest::newRow("highest accepted") << "25000" << 25000;
  }
  void topUpFromQmlChecksTheNumberItGot() {
    QFETCH(QString, amount);
    QFETCH(int, credited);
    // Accepted rows leave their money in the shared service, so the change is compared, not the
    // total.
    const int before = service->balanceRub();
    auto object = load(QStringLiteral(R"(QtObject {
      property bool done: false
      Component.onCompleted: SubscriptionService.startTopUp(%1).then(() => done = true)
    })")
                           .arg(amount)
                           .toUtf8());
    QVERIFY(object);
    // The promise resolves for refused amounts as well; the balance and the notice tell the two
    // outcomes apart.
    QTRY_VERIFY(object->property("done").toBool());
    QCOMPARE(service->balanceRub() - before, credited);
    QVERIFY(service->pendingNotice());
    QCOMPARE(service->pendingNotice()->key,
             credited ? QStringLiteral("sub.notice.toppedUp") : QStringLiteral("sub.notice.topUpRange"));
  }

  void supportTypesFromQml() {
    // The same engine is attached to again, now with a support client whose factory makes the
    // failing backend. The subscription service is published along with it.
    QmlServices()
        .publish<SubscriptionService>(service.get())
        .provide(std::make_shared<SharedSupportClient>([] { return std::make_shared<FailingSupportApi>(); }))
        .attachTo(*engine);
    auto object = load(R"(QtObject {
      property var controller: SupportTicketController {}
      property var service: SupportService {}
      property var threads
      property string state: controller.state
      Component.onCompleted: {
        service.loadThreads().then(r => threads = r)
        controller.startSubmit("", "A question that fails")
      }
    })");
    QVERIFY(object);
    QTRY_VERIFY(object->property("threads").isValid());
    const QVariantMap threads = object->property("threads").toMap();
    // The ApiException arrives as an ordinary value, with its message unchanged for the screen to
    // show.
    QCOMPARE(threads.value(QStringLiteral("ok")).toBool(), false);
    QCOMPARE(threads.value(QStringLiteral("message")).toString(),
             QStringLiteral("Network error. Check your connection."));
    // The submit fails with the plain exception, and the controller must still end in its error
    // state.
    QTRY_COMPARE(object->property("state").toString(), QStringLiteral("error"));
  }
};

QTEST_MAIN(BillingSupportQmlTest)
#include "tst_billing_support_qml.moc"

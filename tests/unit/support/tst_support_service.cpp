/*
 * Drives the support service and the ticket controller against an in-memory API client, so no
 * request leaves the process. Before each test, a fresh fake is placed behind a shared client; a
 * test scripts the fake's reference, failure, delay or threads, runs the coroutine to its end with
 * runTask, and then inspects what the fake recorded. The service tests check how a message and a
 * contact become a ticket's subject and text. The controller tests check the states passed through
 * while a ticket is sent, refused, reset or outlived by its controller.
 */
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <stdexcept>

#include "api/api_client.h"
#include "support/await.h"
#include "support/support_service.h"
#include "support/support_ticket_controller.h"

// QtTest stores data columns as meta types, so both types must be declared before addColumn and
// QFETCH can use them.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(orvex::SupportSubmitState)

using namespace orvex;
using namespace std::chrono_literals;
using orvex::test::runTask;

namespace {

// Token source for the fake client: a coroutine that finishes at once with no token.
QCoro::Task<std::optional<QString>> noToken() {
  co_return std::nullopt;
}

// The member order matters, because the fake fills this as {message, subject}, in the order of its
// own parameters.
struct SentTicket {
  QString message;
  QString subject;
};

// Answers like the backend contract: the client's own length checks, then a scripted outcome.
class FakeSupportApi : public ApiClient {
 public:
  // The base class needs a token source and a base address, but the two calls overridden below
  // answer from memory and use neither.
  FakeSupportApi() : ApiClient(&noToken, QStringLiteral("http://127.0.0.1:9/api/v1/app")) {}

  // Holds the text exactly as received, before trimming, so the tests see what the service really
  // sent.
  QList<SentTicket> sent;
  std::optional<QString> reference = QStringLiteral("T-1042");
  // While set, both overrides throw a copy of it. It stays set until a test resets it.
  std::optional<ApiException> failure;
  // Zero skips the sleep altogether, so the call then completes without suspending.
  std::chrono::milliseconds delay{0};
  QList<SupportTicketThread> threads;

  // The order of steps carries meaning: a ticket of bad length throws before it is recorded, while
  // a scripted failure throws after. The size of sent therefore tells a refused length (0
  // requests) from a refused request (1 request).
  QCoro::Task<std::optional<QString>> createSupportTicket(QString message, QString subject) override {
    const QString s = subject.trimmed();
    const QString m = message.trimmed();
    // Sizes count UTF-16 units of the trimmed text, and both limits are inclusive: 3 and 200 pass,
    // 2 and 201 do not.
    if (s.size() < 3 || s.size() > 200) throw ApiException(QStringLiteral("Ticket subject must be 3–200 characters."));
    if (m.size() < 5 || m.size() > 4000)
      throw ApiException(QStringLiteral("Ticket message must be 5–4000 characters."));
    sent.append({message, subject});
    if (delay.count() > 0) co_await QCoro::sleepFor(delay);
    if (failure) throw *failure;
    std::optional<QString> answer = reference;  // a copy: co_return would move out of the member
    co_return answer;
  }

  // Shares the failure switch with ticket creation, so one setting tests both paths. The list is
  // copied for the same reason as the reference above.
  QCoro::Task<QList<SupportTicketThread>> getMySupportTickets() override {
    if (failure) throw *failure;
    QList<SupportTicketThread> answer = threads;
    co_return answer;
  }
};

// Takes the character first, whereas the QString constructor takes the count first.
QString repeated(QChar c, qsizetype n) {
  return QString(n, c);
}

}  // namespace

class SupportServiceTest : public QObject {
  Q_OBJECT

  std::shared_ptr<FakeSupportApi> api;
  // Counts runs of the factory given to the shared client, not the number of services made from
  // it.
  int clientsBuilt = 0;
  std::unique_ptr<SharedSupportClient> shared;

  // Sends through a new service and returns the newest recorded ticket. If nothing was recorded,
  // it returns empty strings, so the caller's comparison fails instead of last() being called on
  // an empty list.
  SentTicket submitAndCapture(const std::optional<QString>& contact, const QString& message) {
    SupportService service(shared->get());
    runTask(service.submitTicket(contact, message));
    if (api->sent.isEmpty()) return {};
    return api->sent.last();
  }

 private Q_SLOTS:
  // QtTest runs this before every test function and every data row, so scripted failures, delays
  // and recorded tickets do not carry over.
  void init() {
    api = std::make_shared<FakeSupportApi>();
    clientsBuilt = 0;
    // The factory returns the same fake that the test holds in api, which is how later changes to
    // api reach services already built. It captures this, so the shared client must not outlive
    // the test object.
    shared = std::make_unique<SharedSupportClient>([this]() -> std::shared_ptr<ApiClient> {
      ++clientsBuilt;
      return api;
    });
  }

  void cleanup() { shared.reset(); }

  // The rows describe one rule: trim the message, take its first line, collapse its whitespace,
  // cut it to 200 units, and use a generic subject if fewer than 3 remain.
  void subject_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("subject");
    QTest::newRow("first line") << "VPN drops at night\nSince Monday it disconnects."
                                << "VPN drops at night";
    // "Hi" has 2 characters, below the API's minimum of 3, so sending it as the subject would get
    // the whole ticket refused.
    QTest::newRow("two-character first line") << "Hi\nMy payment did not arrive."
                                              << "Support request";
    QTest::newRow("three-character first line") << "Hey\nMy payment did not arrive."
                                                << "Hey";
    // The no-break space counts as whitespace too, so it merges with the blanks before it into one
    // space.
    QTest::newRow("whitespace runs collapse") << "Slow\t\t speed   on  \u00a0Stealth\nbody"
                                              << "Slow speed on Stealth";
    QTest::newRow("blanks around the first line") << "  \t  Cannot log in   \r\nbody"
                                                  << "Cannot log in";
    // Trimming must come before the split. Otherwise the first line would be empty and the generic
    // subject would be used.
    QTest::newRow("leading blank lines are trimmed away") << "\n\n  Refund please\nbody"
                                                          << "Refund please";
    QTest::newRow("250 characters cut to 200") << repeated(u'a', 250) + "\nbody" << repeated(u'a', 200);
    QTest::newRow("exactly 200 kept") << repeated(u'b', 200) << repeated(u'b', 200);
    // The cut must not leave half of a surrogate pair behind.
    QTest::newRow("no half surrogate at the cut")
        << repeated(u'c', 199) + QString::fromUtf8("😀 tail") << repeated(u'c', 199);
    // The emoji takes two UTF-16 units, so 198 + 2 is exactly 200 and it fits whole. With 199
    // characters before it, only its first half would fit, so the row above drops it.
    QTest::newRow("emoji before the cut kept whole")
        << repeated(u'd', 198) + QString::fromUtf8("😀 tail") << repeated(u'd', 198) + QString::fromUtf8("😀");
  }

  void subject() {
    QFETCH(QString, message);
    QFETCH(QString, subject);
    QCOMPARE(submitAndCapture(std::nullopt, message).subject, subject);
  }

  void ticketText_data() {
    QTest::addColumn<std::optional<QString>>("contact");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    const QString hello = QStringLiteral("Hello there, the app will not connect.");
    // QtTest checks that each value has exactly the column's type, so a plain string has to be
    // wrapped in the optional first.
    const auto some = [](const QString& text) { return std::optional<QString>(text); };
    QTest::newRow("no contact") << std::optional<QString>() << "  " + hello + "  " << hello;
    QTest::newRow("blank contact counts as none") << some(QStringLiteral("   ")) << hello << hello;
    QTest::newRow("contact trimmed and appended")
        << some(QStringLiteral("  @ivan  ")) << hello << hello + QStringLiteral("\n\nContact: @ivan");
    // An overlong message is shortened rather than refused, so the ticket still passes the API's
    // length check.
    QTest::newRow("4001 characters without contact cut to 4000")
        << std::optional<QString>() << repeated(u'm', 4001) << repeated(u'm', 4000);
    QTest::newRow("contact of 300 cut to 200")
        << some(repeated(u'k', 300)) << hello << hello + QStringLiteral("\n\nContact: ") + repeated(u'k', 200);
    // This suffix is 16 characters: 2 line breaks, 9 for "Contact: " and 5 for "@ivan". A
    // 4000-character message therefore keeps 3984 of its own.
    const QString suffix = QStringLiteral("\n\nContact: @ivan");
    QTest::newRow("4000 characters with contact end at exactly 4000")
        << some(QStringLiteral("@ivan")) << repeated(u'm', 4000) << repeated(u'm', 4000 - suffix.size()) + suffix;
    // Here the suffix is 11 + 200 = 211 characters, which leaves 3789 for the message. Room for
    // the contact is taken from the message, so the user can still be reached.
    const QString longSuffix = QStringLiteral("\n\nContact: ") + repeated(u'k', 200);
    QTest::newRow("long contact is never cut away")
        << some(repeated(u'k', 300)) << repeated(u'm', 4000) << repeated(u'm', 4000 - longSuffix.size()) + longSuffix;
  }

  void ticketText() {
    QFETCH(std::optional<QString>, contact);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    const QString text = submitAndCapture(contact, message).message;
    // Sizes are compared first, because a failed QCOMPARE ends the test and two numbers are easier
    // to read than two texts of 4000 characters.
    QCOMPARE(text.size(), expected.size());
    QCOMPARE(text, expected);
    QVERIFY(text.size() <= 4000);
  }

  // The service refuses a blank message itself, with std::invalid_argument rather than the
  // ApiException of the fake's length checks. The contact given here does not make up for the
  // missing message.
  void blankMessageFailsBeforeAnyRequest() {
    SupportService service(shared->get());
    try {
      runTask(service.submitTicket(QStringLiteral("@ivan"), QStringLiteral(" \n\t ")));
      // Reached only when no exception came out of runTask.
      QFAIL("a blank message must be refused");
    } catch (const std::invalid_argument& e) {
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Ticket message must not be empty"));
    }
    QVERIFY(api->sent.isEmpty());
  }

  void referenceComesFromTheAnswer() {
    SupportService service(shared->get());
    QCOMPARE(runTask(service.submitTicket(std::nullopt, QStringLiteral("Where is my refund?"))),
             std::optional<QString>(QStringLiteral("T-1042")));
    // An answer without a reference is still a success: the caller gets an empty optional, not an
    // exception.
    api->reference.reset();
    QCOMPARE(runTask(service.submitTicket(std::nullopt, QStringLiteral("Where is my refund?"))),
             std::optional<QString>());
  }

  void backendFailuresReachTheCaller() {
    SupportService service(shared->get());
    api->failure = ApiException(QStringLiteral("Server error (500)."), 500);
    // The message is long enough to pass the fake's length checks. A shorter one would also raise
    // ApiException, and the test would pass without reaching the scripted failure.
    QVERIFY_THROWS_EXCEPTION(ApiException, runTask(service.submitTicket(std::nullopt, QStringLiteral("Help me out"))));
    QVERIFY_THROWS_EXCEPTION(ApiException, runTask(service.getThreads()));
    api->failure.reset();
    api->threads = {SupportTicketThread{QStringLiteral("17"),
                                        QStringLiteral("Subj"),
                                        QStringLiteral("Msg"),
                                        {SupportTicketReply{QStringLiteral("We are on it")}}}};
    const QList<SupportTicketThread> threads = runTask(service.getThreads());
    QCOMPARE(threads.size(), 1);
    QCOMPARE(threads[0].code, QStringLiteral("17"));
    QCOMPARE(threads[0].replies[0].body, QStringLiteral("We are on it"));
  }

  // Two calls to get() must run the factory once, and tickets from both services must land in the
  // same fake.
  void everyServiceSharesOneClient() {
    SupportService first(shared->get());
    SupportService second(shared->get());
    QCOMPARE(clientsBuilt, 1);
    runTask(first.submitTicket(std::nullopt, QStringLiteral("First question")));
    runTask(second.submitTicket(std::nullopt, QStringLiteral("Second question")));
    QCOMPARE(api->sent.size(), 2);
  }

  void controllerSendsOnce() {
    // The delay keeps the first submit suspended, which gives the test time to look at the sending
    // state and press again.
    api->delay = 50ms;
    SupportTicketController controller(shared->get());
    QList<SupportSubmitState> states;
    // Records the state at each changed signal, so a missing, repeated or misplaced notification
    // shows up in the list.
    connect(&controller, &SupportTicketController::changed, this, [&] { states.append(controller.state()); });

    // The coroutine runs up to its first suspension during this call, so the state is already
    // sending before the task is awaited. The task is kept so it can be finished later.
    auto first = controller.submit(QStringLiteral("@ivan"), QStringLiteral("My question is long enough"));
    QCOMPARE(controller.state(), SupportSubmitState::sending);
    QCOMPARE(controller.property("state").toString(), QStringLiteral("sending"));
    // A second press while sending is ignored: no request, no change.
    runTask(controller.submit(std::nullopt, QStringLiteral("Another question entirely")));
    QCOMPARE(states, (QList<SupportSubmitState>{SupportSubmitState::sending}));
    runTask(std::move(first));

    QCOMPARE(api->sent.size(), 1);
    QCOMPARE(controller.state(), SupportSubmitState::sent);
    QCOMPARE(controller.reference(), std::optional<QString>(QStringLiteral("T-1042")));
    QCOMPARE(controller.property("reference").toString(), QStringLiteral("T-1042"));
    QCOMPARE(states, (QList<SupportSubmitState>{SupportSubmitState::sending, SupportSubmitState::sent}));

    controller.reset();
    QCOMPARE(controller.state(), SupportSubmitState::idle);
    QVERIFY(!controller.reference());
    // With no reference, the property reads as an invalid QVariant rather than an empty string.
    QVERIFY(!controller.property("reference").isValid());
  }

  void controllerFailures_data() {
    QTest::addColumn<std::optional<QString>>("contact");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("serverFails");
    QTest::addColumn<SupportSubmitState>("expected");
    QTest::addColumn<int>("requests");
    const std::optional<QString> none;
    QTest::newRow("blank message") << none << "   " << false << SupportSubmitState::error << 0;
    // "Help" has 4 characters, one short of the minimum, so the fake refuses it before recording
    // and the count stays 0.
    QTest::newRow("4 characters without contact") << none << "Help" << false << SupportSubmitState::error << 0;
    // The same word passes with a contact, because the limit applies to the combined text: 4 + 16
    // = 20 characters.
    QTest::newRow("4 characters with contact")
        << std::optional<QString>(QStringLiteral("@ivan")) << "Help" << false << SupportSubmitState::sent << 1;
    // The fake records the ticket before throwing, so this failure counts as one request.
    QTest::newRow("server refuses") << none << "A real question" << true << SupportSubmitState::error << 1;
  }

  void controllerFailures() {
    QFETCH(std::optional<QString>, contact);
    QFETCH(QString, message);
    QFETCH(bool, serverFails);
    QFETCH(SupportSubmitState, expected);
    QFETCH(int, requests);

    SupportTicketController controller(shared->get());
    api->reference = QStringLiteral("T-1");
    // A first ticket must succeed so that there is an earlier reference for the failing submit to
    // keep. It also accounts for the 1 in the request count below.
    runTask(controller.submit(std::nullopt, QStringLiteral("An earlier question")));
    QCOMPARE(controller.state(), SupportSubmitState::sent);

    api->reference = QStringLiteral("T-2");
    if (serverFails) api->failure = ApiException(QStringLiteral("Too many requests."), 429);
    // The controller turns failures into its error state. An exception leaving runTask here would
    // fail the test.
    runTask(controller.submit(contact, message));
    QCOMPARE(controller.state(), expected);
    QCOMPARE(api->sent.size(), 1 + requests);
    // A failure keeps the earlier reference; only reset clears it.
    QCOMPARE(controller.reference(), std::optional<QString>(expected == SupportSubmitState::sent ? "T-2" : "T-1"));
  }

  void controllerReleasedWhileSending() {
    api->delay = 30ms;
    auto* controller = new SupportTicketController(shared->get());
    auto pending = controller->submit(std::nullopt, QStringLiteral("Leaving the screen now"));
    // Destroys the controller while its coroutine is suspended in the 30 ms delay. When the
    // coroutine resumes it must not touch the deleted object, and the task must still run to its
    // end.
    delete controller;
    runTask(std::move(pending));
    QCOMPARE(api->sent.size(), 1);
  }
};

// Starts a QCoreApplication without a GUI, which supplies the event loop that the delayed calls
// need.
QTEST_GUILESS_MAIN(SupportServiceTest)
#include "tst_support_service.moc"

/*
 * Checks how loosely typed JSON from the backend becomes the client's own values, and how ids,
 * addresses and encoded text are formed. In the table-driven tests a _data slot fills rows, Qt
 * Test runs the slot of the same name once per row, and QFETCH takes the columns back by name. An
 * empty optional as the expected value means that the reader must report "no value", not a default
 * and not an exception. The later profile and ticket tests check the same leniency on whole
 * objects. The tests share no state.
 */
#include <QTest>
#include <QTimeZone>

#include "api/credential_stores.h"
#include "api/json_readers.h"

using namespace orvex;
using wire::Json;

// Qt Test keeps table columns as meta-types, so addColumn and QFETCH need these declarations. They
// specialise a Qt template and therefore stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
Json parse(const char* text) {
  return Json::parse(text);
}
}  // namespace

class TstJsonReaders : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void asInt_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<std::optional<int>>("expected");
    QTest::newRow("integer") << "42" << std::optional<int>(42);
    // Halves go away from zero, in both directions: 2.5 gives 3 and -2.5 gives -3. Rounding to
    // even would give 2 and -2.
    QTest::newRow("half up") << "2.5" << std::optional<int>(3);
    QTest::newRow("negative half away from zero") << "-2.5" << std::optional<int>(-3);
    QTest::newRow("149.5") << "149.5" << std::optional<int>(150);
    // Text is read as a number once its outer blanks are gone, and follows the same rounding as a
    // real number: "149.5" gives 150 below, where truncation would give 149.
    QTest::newRow("text with blanks") << "\"  42 \"" << std::optional<int>(42);
    QTest::newRow("decimal text") << "\"7.6\"" << std::optional<int>(8);
    QTest::newRow("decimal text half") << "\"149.5\"" << std::optional<int>(150);
    QTest::newRow("letters") << "\"abc\"" << std::optional<int>();
    // A boolean is not a number here, so true must not turn into 1.
    QTest::newRow("true") << "true" << std::optional<int>();
    QTest::newRow("null") << "null" << std::optional<int>();
    QTest::newRow("object") << "{\"a\":1}" << std::optional<int>();
    // The number is valid JSON but does not fit an int, and converting such a double to int is
    // undefined behaviour in C++. The expected answer is no value, not a clamped one.
    QTest::newRow("beyond int") << "1e300" << std::optional<int>();
  }
  void asInt() {
    QFETCH(QString, json);
    QFETCH(std::optional<int>, expected);
    QCOMPARE(wire::asInt(Json::parse(json.toStdString())), expected);
  }

  void asString_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<std::optional<QString>>("expected");
    // Blank text counts as absent, not as an empty string. userDerivation depends on the
    // difference: a blank display name gives way to the username.
    QTest::newRow("blanks") << "\"   \"" << std::optional<QString>();
    QTest::newRow("number") << "12" << std::optional<QString>("12");
    QTest::newRow("trimmed") << "\" hi \"" << std::optional<QString>("hi");
    QTest::newRow("null") << "null" << std::optional<QString>();
    QTest::newRow("bool") << "false" << std::optional<QString>("false");
  }
  void asString() {
    QFETCH(QString, json);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(wire::asString(Json::parse(json.toStdString())), expected);
    // A null passed directly must read as absent, like the "null" row.
    QCOMPARE(wire::asString(nullptr), std::optional<QString>());
  }

  void asBool_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<std::optional<bool>>("expected");
    QTest::newRow("true") << "true" << std::optional<bool>(true);
    QTest::newRow("yes any case with blanks") << "\"  YeS \"" << std::optional<bool>(true);
    QTest::newRow("1") << "1" << std::optional<bool>(true);
    // Numbers are judged by value, so zero written as a decimal is still false.
    QTest::newRow("0.0") << "0.0" << std::optional<bool>(false);
    QTest::newRow("text no") << "\"No\"" << std::optional<bool>(false);
    QTest::newRow("text 0") << "\"0\"" << std::optional<bool>(false);
    // An unknown word is neither true nor false. The caller decides what that means, as in
    // lenientProfile, where "sure" ends up as not active.
    QTest::newRow("unrecognised") << "\"maybe\"" << std::optional<bool>();
    QTest::newRow("list") << "[true]" << std::optional<bool>();
  }
  void asBool() {
    QFETCH(QString, json);
    QFETCH(std::optional<bool>, expected);
    QCOMPARE(wire::asBool(Json::parse(json.toStdString())), expected);
  }

  void asDateTime() {
    const auto parsed = wire::asDateTime(Json("2025-03-01T12:30:00+03:00"));
    QVERIFY(parsed);
    // The result is in local time, so the moment is compared in UTC to keep the test independent
    // of the machine's time zone: 12:30 at +03:00 is 09:30 UTC.
    QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
    QCOMPARE(parsed->toUTC(), QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC));
    // A blank instead of the T is accepted too. QDateTime holds milliseconds, so of .123456 only
    // 123 remains.
    const auto micro = wire::asDateTime(Json("2025-03-01 09:30:00.123456Z"));
    QVERIFY(micro);
    QCOMPARE(micro->toUTC(), QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0, 123), Qt::UTC));
    QVERIFY(!wire::asDateTime(Json("next tuesday")));
    // A bare number is not taken for a timestamp.
    QVERIFY(!wire::asDateTime(Json(17)));
  }

  void detailShapes_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("text") << QByteArray(R"({"detail":" Nope "})") << std::optional<QString>("Nope");
    // Each entry gives its msg, its message when msg is missing or blank, or itself when it is
    // plain text. {"other":1} has none of these and adds nothing, not even a separator, so five
    // entries become four parts.
    QTest::newRow("validation list")
        << QByteArray(R"({"detail":[{"msg":"A"},{"message":"B"},"C",{"msg":"  ","message":"D"},{"other":1}]})")
        << std::optional<QString>("A; B; C; D");
    // A blank detail must not hide a usable message.
    QTest::newRow("blank detail, message")
        << QByteArray(R"({"detail":"  ","message":"Token revoked"})") << std::optional<QString>("Token revoked");
    QTest::newRow("object detail") << QByteArray(R"({"detail":{"code":1}})") << std::optional<QString>();
    QTest::newRow("numeric detail") << QByteArray(R"({"detail":5})") << std::optional<QString>();
    // The body itself must be an object; a detail inside a list is not looked for.
    QTest::newRow("list body") << QByteArray(R"([{"detail":"x"}])") << std::optional<QString>();
    QTest::newRow("not json") << QByteArray("<html>oops</html>") << std::optional<QString>();
    QTest::newRow("empty") << QByteArray() << std::optional<QString>();
    // The byte 0xFF cannot occur in UTF-8. It is expected to come out as the replacement character
    // U+FFFD, so one damaged byte does not cost the user the whole message.
    QTest::newRow("invalid utf-8") << QByteArray("{\"detail\":\"bad \xff byte\"}")
                                   << std::optional<QString>(QStringLiteral("bad \uFFFD byte"));
  }
  void detailShapes() {
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(wire::detailFrom(body), expected);
  }

  void defaultMessages() {
    QCOMPARE(wire::defaultMessage(401), QStringLiteral("Session expired. Please sign in again."));
    // 500 gets the general text with the code filled in, unlike 401 and 429, which have their own
    // wording.
    QCOMPARE(wire::defaultMessage(500), QStringLiteral("Request failed (HTTP 500)."));
    QCOMPARE(wire::defaultMessage(429), QStringLiteral("Too many requests. Please wait a moment."));
  }

  void tryDecodeNeverThrows() {
    QVERIFY(!wire::tryDecode(QStringLiteral("  ")));
    QVERIFY(!wire::tryDecode(QStringLiteral("{\"a\":")));
    // A hundred thousand open brackets are both unfinished and nested deeply enough to strain a
    // recursive parser. The answer must still be a plain "no value".
    QVERIFY(!wire::tryDecode(QString(100000, u'[')));
    // A lone string is a complete JSON document, and blanks around it do no harm.
    QCOMPARE(wire::tryDecode(QStringLiteral(" \"x\" "))->get<std::string>(), std::string("x"));
  }

  void looksLikeEmail_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "a@b.io" << true;
    QTest::newRow("no at") << "ab.io" << false;
    QTest::newRow("at first") << "@b.io" << false;
    QTest::newRow("at last") << "ab@" << false;
    QTest::newRow("space") << "a b@c.io" << false;
    QTest::newRow("tab") << "ab@c.i\to" << false;
    // The dot has to come after the at sign with something in between. In the next row the only
    // dot stands before the at sign, which does not count.
    QTest::newRow("dot right after at") << "a@.io" << false;
    QTest::newRow("no dot after at") << "a.b@io" << false;
    // Accepted on purpose in this table: the check is a rough filter for typing slips, not a full
    // address grammar.
    QTest::newRow("two ats") << "a@b@c.io" << true;
  }
  void looksLikeEmail() {
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    QCOMPARE(wire::looksLikeEmail(address), accepted);
  }

  void encodings() {
    // In a path a slash must become %2F or it would start a new segment, and a blank becomes %20.
    // The letter ü is two bytes in UTF-8, hence %C3%BC, while ~._- stay as they are.
    QCOMPARE(wire::encodePathSegment(QStringLiteral("a b/ü~._-")), QStringLiteral("a%20b%2F%C3%BC~._-"));
    QCOMPARE(wire::encodeQueryComponent(QStringLiteral("Стелс § 1")),
             QStringLiteral("%D0%A1%D1%82%D0%B5%D0%BB%D1%81+%C2%A7+1"));
    // A query writes a blank as a plus, so a real plus has to become %2B or it would be read back
    // as a blank.
    QCOMPARE(wire::encodeQueryComponent(QStringLiteral("a+b&c=d")), QStringLiteral("a%2Bb%26c%3Dd"));
    // Just one slash is removed, even when there are two.
    QCOMPARE(wire::stripTrailingSlash(QStringLiteral("https://x/api//")), QStringLiteral("https://x/api/"));
  }

  void emptyProfile() {
    // An empty object must decode into a usable profile. The defaults are not all zero: the reward
    // is 100, and a user without a plan is shown with 1 of 5 devices.
    const AppProfile profile = wire::decodeProfile(Json::object());
    QCOMPARE(profile.id, QString());
    QCOMPARE(profile.balanceRub, 0);
    QCOMPARE(profile.referralRewardRub, 100);
    QVERIFY(!profile.plan);
    const AppUser user = wire::toUser(profile);
    QCOMPARE(user.displayName, QStringLiteral("Orvex user"));
    QCOMPARE(user.isActive, false);
    QCOMPARE(user.devicesUsed, 1);
    QCOMPARE(user.devicesLimit, 5);
  }

  void lenientProfile_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("balance");
    QTest::addColumn<bool>("hasPlan");
    QTest::addColumn<bool>("active");
    QTest::newRow("number") << QByteArray(R"({"balance_rub":150,"plan":{"active":"  YES "}})") << 150 << true << true;
    QTest::newRow("text") << QByteArray(R"({"balance_rub":"150","plan":{"active":1}})") << 150 << true << true;
    // The plan is an object, so it exists, but "sure" is no recognised flag and the user stays
    // inactive. The balance of 149.5 rounds to 150.
    QTest::newRow("half number") << QByteArray(R"({"balance_rub":149.5,"plan":{"active":"sure"}})") << 150 << true
                                 << false;
    // A plan that is not an object, here a list and below a text, counts as no plan and does not
    // fail the whole profile.
    QTest::newRow("half text") << QByteArray(R"({"balance_rub":"149.5","plan":[1]})") << 150 << false << false;
    QTest::newRow("object") << QByteArray(R"({"balance_rub":{},"plan":"gold"})") << 0 << false << false;
  }
  void lenientProfile() {
    QFETCH(QByteArray, json);
    QFETCH(int, balance);
    QFETCH(bool, hasPlan);
    QFETCH(bool, active);
    const AppProfile profile = wire::decodeProfile(Json::parse(json.toStdString()));
    QCOMPARE(profile.balanceRub, balance);
    QCOMPARE(bool(profile.plan), hasPlan);
    QCOMPARE(wire::toUser(profile).isActive, active);
  }

  void userDerivation() {
    const AppProfile named =
        wire::decodeProfile(parse(R"({"display_name":"  ","username":"neo","plan":{"name":"Pro"}})"));
    const AppUser user = wire::toUser(named);
    QCOMPARE(user.displayName, QStringLiteral("neo"));
    QCOMPARE(user.planName, std::optional<QString>("Pro"));
    // A plan without device figures gives 0 of 0, unlike no plan at all.
    QCOMPARE(user.devicesUsed, 0);
    QCOMPARE(user.devicesLimit, 0);
    // Types are mixed deliberately: the code is a number where text is wanted, and the days and
    // the price are text where numbers are wanted.
    const AppProfile full = wire::decodeProfile(parse(
        R"({"display_name":"Ann","email":"a@b.io","referral_code":123,"plan":{"active":true,"days_left":"9","devices_used":2,"devices_limit":3,"expires_at":"2025-01-01T00:00:00Z","daily_price_rub":"10"}})"));
    QCOMPARE(full.referralCode, std::optional<QString>("123"));
    QCOMPARE(full.plan->daysLeft, 9);
    QCOMPARE(full.plan->dailyPriceRub, std::optional<int>(10));
    QVERIFY(full.plan->expiresAt);
    QCOMPARE(wire::toUser(full).devicesUsed, 2);
  }

  void tickets() {
    const SupportTicketThread thread = wire::decodeTicket(
        parse(R"({"code":17,"subject":" Hi ","message":null,"replies":[{"body":"x"},2,{"body":null}]})"));
    QCOMPARE(thread.code, QStringLiteral("17"));
    // The subject keeps its outer blanks, unlike text that goes through asString.
    QCOMPARE(thread.subject, QStringLiteral(" Hi "));
    QCOMPARE(thread.message, QString());
    QCOMPARE(thread.replies.size(), 2);
    QCOMPARE(thread.replies[0].body, QStringLiteral("x"));
    QCOMPARE(thread.replies[1].body, QString());
    QCOMPARE(wire::decodeTicket(parse(R"({"replies":"none"})")).replies.size(), 0);
  }

  void uuidV4Layout() {
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
      const QString id = HwidStore::uuidV4();
      // 32 hex digits and 4 hyphens make 36 characters. Position 14 holds the version, 4, and
      // position 19 the variant, whose top bits 10 allow only 8, 9, a or b.
      QCOMPARE(id.size(), 36);
      QCOMPARE(id[8], u'-');
      QCOMPARE(id[13], u'-');
      QCOMPARE(id[18], u'-');
      QCOMPARE(id[23], u'-');
      QCOMPARE(id[14], u'4');
      QVERIFY(QStringLiteral("89ab").contains(id[19]));
      QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f-]{36}$")).match(id).hasMatch());
      seen.insert(id);
    }
    // A set drops duplicates, so 200 entries mean that no id came twice.
    QCOMPARE(seen.size(), 200);
  }
};

QTEST_GUILESS_MAIN(TstJsonReaders)
#include "tst_json_readers.moc"

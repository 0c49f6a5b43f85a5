/*
 * Checks the texts, colours and figures of the home screen, both in the plain functions of
 * orvex::home and in HomeLogic, the wrapper that takes ints, variants and maps from QML. Several
 * tests pass one row through both and expect the same answer. For the plan, slideFor first builds
 * a slide from the catalogue and the user; statusCard and manageRows then combine that slide with
 * the subscription's figures and the user. The current time is handed in or set as a clock, so
 * results do not depend on the day of the run, though they do depend on the fixed local time zone.
 */
#include <QTest>

#include "screens/home/home_logic.h"

using namespace orvex;
using namespace orvex::home;
using namespace std::chrono_literals;

// Lets the test tables carry optional cells, so that an absent figure stays distinct from 0 and an
// absent name from an empty one.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

// Returns an optional, although it is always filled, so that a test can write "hasUser ?
// userWith(...) : std::nullopt" and pass the result on. Device figures are not set here; tests
// that need them assign them afterwards.
std::optional<AppUser> userWith(int used, int limit, int daysLeft = 0, bool active = false,
                                std::optional<QString> planName = std::nullopt) {
  AppUser user;
  user.trafficUsedGb = used;
  user.trafficLimitGb = limit;
  user.daysLeft = daysLeft;
  user.isActive = active;
  user.planName = std::move(planName);
  return user;
}

// The test runs at UTC+3 all year (see CMakeLists.txt), so local dates are predictable.
QDateTime localNoon(int year, int month, int day) {
  // Without a time specification QDateTime means local time. Noon lies far from both midnights, so
  // the date stays the same under small shifts and the tests can count whole days from it.
  return QDateTime(QDate(year, month, day), QTime(12, 0));
}

// Made on use: the string table must not be built during static initialisation.
AppStrings english() {
  return AppStrings(AppLanguage::en);
}
AppStrings russian() {
  return AppStrings(AppLanguage::ru);
}

}  // namespace

// Tests named like the function they check hide it inside the class, which is why calls such as
// home::statusLabel and home::usage are qualified. HomeLogic objects are created per call or per
// test, so a clock set in one test does not reach another.
class HomeLogicTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void sessionTime_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    // Milliseconds are cut off, not rounded: 1999 ms is still one second.
    QTest::newRow("fractions dropped") << qint64(1999) << "00:00:01";
    // 3725000 ms is 3600 + 120 + 5 seconds.
    QTest::newRow("one hour two minutes five seconds") << qint64(3725000) << "01:02:05";
    QTest::newRow("just under a day") << qint64(86399000) << "23:59:59";
    // 360000000 ms is 100 hours. The hours field grows to three digits; it neither wraps at 24 nor
    // turns into days.
    QTest::newRow("hundred hours") << qint64(360000000) << "100:00:00";
    QTest::newRow("negative counts as zero") << qint64(-5000) << "00:00:00";
  }

  void sessionTime() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(formatSessionTime(std::chrono::milliseconds(ms)), text);
    // The QML side counts in seconds as a double, so 1999 ms goes in as 1.999 and must be cut to
    // the same text.
    QCOMPARE(HomeLogic().sessionTime(double(ms) / 1000.0), text);
  }

  void statusLabel_data() {
    // The state is kept as an int, the form in which the HomeLogic methods receive it; the test
    // casts it back for the plain functions.
    QTest::addColumn<int>("state");
    QTest::addColumn<std::optional<QString>>("switchingTo");
    QTest::addColumn<bool>("reconnecting");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("englishText");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("tappable");
    const std::optional<QString> none;
    // Without a switch or a reconnection the planet can be tapped in the two settled states, while
    // connecting and disconnecting block it.
    QTest::newRow("disconnected") << int(VpnConnectionState::disconnected) << none << false << "home.disconnected"
                                  << "Disconnected" << QColor::fromRgbF(1, 1, 1, 0.45f) << true;
    QTest::newRow("connecting") << int(VpnConnectionState::connecting) << none << false << "home.connecting"
                                << QString::fromUtf8("Connecting…") << QColor::fromRgbF(1, 1, 1, 0.6f) << false;
    QTest::newRow("connected") << int(VpnConnectionState::connected) << none << false << "home.connected"
                               << "Connected" << QColor(0x22, 0xC5, 0x5E) << true;
    QTest::newRow("disconnecting") << int(VpnConnectionState::disconnecting) << none << false << "home.disconnecting"
                                   << QString::fromUtf8("Disconnecting…") << QColor::fromRgbF(1, 1, 1, 0.6f) << false;
    // The switch replaces the key and the colour but not the tap rule, which still follows the
    // connection state: tappable when connected here, blocked while connecting in the next row.
    QTest::newRow("switching overrides connected")
        << int(VpnConnectionState::connected) << std::optional<QString>(QStringLiteral("Stealth")) << false
        << "home.switching" << QString::fromUtf8("Switching to Stealth…") << QColor(0xFF, 0x1A, 0x1A) << true;
    QTest::newRow("switching overrides connecting")
        << int(VpnConnectionState::connecting) << std::optional<QString>(QStringLiteral("Auto (Fastest)")) << false
        << "home.switching" << QString::fromUtf8("Switching to Auto (Fastest)…") << QColor(0xFF, 0x1A, 0x1A) << false;
    // The retries' own attempts pass through disconnected and connecting; the label stays put.
    QTest::newRow("reconnecting, waiting")
        << int(VpnConnectionState::disconnected) << none << true << "home.reconnecting"
        << QString::fromUtf8("Reconnecting…") << QColor(0xFF, 0x1A, 0x1A) << true;
    // The same state without the reconnecting flag is not tappable. During a reconnection it is,
    // so the user can act while an attempt is under way.
    QTest::newRow("reconnecting, attempt under way")
        << int(VpnConnectionState::connecting) << none << true << "home.reconnecting"
        << QString::fromUtf8("Reconnecting…") << QColor(0xFF, 0x1A, 0x1A) << true;
    // A connection that is up outranks the reconnecting flag, so a flag cleared late does not hide
    // the success.
    QTest::newRow("reconnected") << int(VpnConnectionState::connected) << none << true << "home.connected"
                                 << "Connected" << QColor(0x22, 0xC5, 0x5E) << true;
    // The label stays on reconnecting, but an engine that is stopping blocks the tap even now; the
    // flag lifts the block for connecting alone.
    QTest::newRow("reconnecting, the engine stopping")
        << int(VpnConnectionState::disconnecting) << none << true << "home.reconnecting"
        << QString::fromUtf8("Reconnecting…") << QColor(0xFF, 0x1A, 0x1A) << false;
  }

  void statusLabel() {
    QFETCH(int, state);
    QFETCH(std::optional<QString>, switchingTo);
    QFETCH(bool, reconnecting);
    QFETCH(QString, key);
    QFETCH(QString, englishText);
    QFETCH(QColor, color);
    QFETCH(bool, tappable);
    const StatusLabel label = home::statusLabel(VpnConnectionState(state), switchingTo, reconnecting);
    QCOMPARE(label.key, key);
    // The key is formatted with the label's own arguments, which proves that the server name
    // reaches the "Switching to" text as well as that the key is right.
    QCOMPARE(english().format(label.key, label.args), englishText);
    // Comparing packed 8-bit channels avoids false differences between colours built from
    // floating-point parts and colours built from integers.
    QCOMPARE(label.color.rgba(), color.rgba());
    QCOMPARE(planetTappable(VpnConnectionState(state), reconnecting), tappable);
    QCOMPARE(HomeLogic().planetTappable(state, reconnecting), tappable);

    // QML has no optional, so the target arrives as a flag and a string. The flag decides, and the
    // string is empty when there is no switch.
    const QVariantMap fromQml =
        HomeLogic().statusLabel(state, switchingTo.has_value(), switchingTo.value_or(QString()), reconnecting);
    QCOMPARE(fromQml.value("key").toString(), key);
    QCOMPARE(fromQml.value("color").value<QColor>().rgba(), color.rgba());
  }

  void usageBar_data() {
    QTest::addColumn<std::optional<int>>("subUsed");
    QTest::addColumn<std::optional<int>>("subLimit");
    QTest::addColumn<bool>("hasUser");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("percent");
    const std::optional<int> none;
    QTest::newRow("30 of 100") << std::optional(30) << std::optional(100) << false << "30 / 100 GB" << 0.3 << "30%";
    // The text keeps the true figures while the bar is capped: 150 of 100 GB fills it to 1.0 and
    // no further.
    QTest::newRow("over the limit is full")
        << std::optional(150) << std::optional(100) << false << "150 / 100 GB" << 1.0 << "100%";
    // A limit of 0 must not reach the division; the bar counts as empty even though 40 GB were
    // used.
    QTest::newRow("limit 0 is empty") << std::optional(40) << std::optional(0) << false << "40 / 0 GB" << 0.0 << "0%";
    QTest::newRow("no user, no figures") << none << none << false << "0 / 0 GB" << 0.0 << "0%";
    // The user has 5 of 50: the subscription's figures win where present, field by field.
    QTest::newRow("user stands in") << none << none << true << "5 / 50 GB" << 0.1 << "10%";
    // Each figure falls back by itself: the use of 5 comes from the user and the limit of 20 from
    // the subscription, so 5 / 20 = 0.25.
    QTest::newRow("subscription limit with user's use")
        << none << std::optional(20) << true << "5 / 20 GB" << 0.25 << "25%";
    // 1 / 200 is 0.5%, and the tie goes up to 1%. The fraction keeps its exact value; only the
    // percent text is rounded.
    QTest::newRow("half a percent rounds away from zero")
        << std::optional(1) << std::optional(200) << false << "1 / 200 GB" << 0.005 << "1%";
    QTest::newRow("negative use is empty")
        << std::optional(-3) << std::optional(10) << false << "-3 / 10 GB" << 0.0 << "0%";
  }

  void usageBar() {
    QFETCH(std::optional<int>, subUsed);
    QFETCH(std::optional<int>, subLimit);
    QFETCH(bool, hasUser);
    QFETCH(QString, text);
    QFETCH(double, fraction);
    QFETCH(QString, percent);
    SubscriptionFigures subscription;
    subscription.trafficUsedGb = subUsed;
    subscription.trafficLimitGb = subLimit;
    // The user's 5 of 50 is the same in every row, so any other figure in a result must have come
    // from the subscription.
    const Usage result = home::usage(subscription, hasUser ? userWith(5, 50) : std::nullopt);
    QCOMPARE(result.text(), text);
    QCOMPARE(result.fraction, fraction);
    QCOMPARE(result.percentText(), percent);
  }

  void renewalLabel_data() {
    QTest::addColumn<int>("daysLeft");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    // Zero or fewer days give a dash instead of today's date or one in the past.
    QTest::newRow("no days") << 0 << localNoon(2026, 3, 6) << QString::fromUtf8("—");
    QTest::newRow("negative") << -4 << localNoon(2026, 3, 6) << QString::fromUtf8("—");
    QTest::newRow("tomorrow") << 1 << localNoon(2026, 3, 6) << "7 Mar";
    // The days are added on the calendar: 28 April plus 5 crosses the end of a 30-day month and
    // lands on 3 May.
    QTest::newRow("no leading zero, next month") << 5 << localNoon(2026, 4, 28) << "3 May";
    QTest::newRow("over the new year") << 1 << localNoon(2026, 12, 31) << "1 Jan";
    // 30 January plus 30 days is 29 February because 2028 is a leap year; in a common year it
    // would be 1 March.
    QTest::newRow("leap day") << 30 << localNoon(2028, 1, 30) << "29 Feb";
    // 22:30 UTC on 6 March is already 7 March here; a day later is the 8th.
    QTest::newRow("local date, not UTC") << 1 << QDateTime(QDate(2026, 3, 6), QTime(22, 30), Qt::UTC) << "8 Mar";
  }

  void renewalLabel() {
    QFETCH(int, daysLeft);
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QCOMPARE(home::renewalLabel(daysLeft, now), text);
  }

  void expiryLabel_data() {
    QTest::addColumn<std::optional<QDateTime>>("expiresAt");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown") << std::optional<QDateTime>() << QString::fromUtf8("—");
    // The optional is filled but the date inside it is invalid, so both have to be checked before
    // formatting.
    QTest::newRow("invalid") << std::optional<QDateTime>(QDateTime()) << QString::fromUtf8("—");
    QTest::newRow("two-digit day and month")
        << std::optional<QDateTime>(QDateTime(QDate(2026, 3, 7), QTime(10, 0))) << "07.03.2026";
    // 22:30 UTC is 01:30 the next morning at UTC+3, so the local date is the 7th.
    QTest::newRow("UTC converted to local")
        << std::optional<QDateTime>(QDateTime(QDate(2026, 3, 6), QTime(22, 30), Qt::UTC)) << "07.03.2026";
  }

  void expiryLabel() {
    QFETCH(std::optional<QDateTime>, expiresAt);
    QFETCH(QString, text);
    QCOMPARE(home::expiryLabel(expiresAt), text);
  }

  void expiryLabelFromQml_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // Null and undefined reach C++ as different variants, one holding a null pointer and one
    // holding nothing. Both must read as no date.
    QTest::newRow("null") << QVariant::fromValue(nullptr) << QString::fromUtf8("—");
    QTest::newRow("undefined") << QVariant() << QString::fromUtf8("—");
    QTest::newRow("date") << QVariant(QDateTime(QDate(2026, 3, 6), QTime(22, 30), Qt::UTC)) << "07.03.2026";
    // Text is parsed as an ISO date. The Z marks UTC, so the result moves to the 7th just as the
    // date value above does; text that cannot be parsed gives the dash.
    QTest::newRow("ISO text with offset") << QVariant(QStringLiteral("2026-03-06T22:30:00Z")) << "07.03.2026";
    QTest::newRow("garbage text") << QVariant(QStringLiteral("soon")) << QString::fromUtf8("—");
  }

  void expiryLabelFromQml() {
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(HomeLogic().expiryLabel(value), text);
  }

  void balanceCover_data() {
    QTest::addColumn<bool>("autoRenew");
    QTest::addColumn<int>("balance");
    QTest::addColumn<std::optional<int>>("dailyPrice");
    QTest::addColumn<bool>("inRussian");
    QTest::addColumn<std::optional<QString>>("row");
    const std::optional<QString> absent;
    // 2500 / 12 = 208.3, shown as 208 whole days.
    QTest::newRow("2500 at 12 a day") << true << 2500 << std::optional(12) << false
                                      << std::optional<QString>(QStringLiteral("~208 days"));
    QTest::newRow("russian unit") << true << 2500 << std::optional(12) << true
                                  << std::optional<QString>(QString::fromUtf8("~208 дн."));
    QTest::newRow("truncated") << true << 100 << std::optional(12) << false
                               << std::optional<QString>(QStringLiteral("~8 days"));
    // An empty balance is still an answer and shows "~0 days"; the row disappears only for the
    // reasons in the rows below.
    QTest::newRow("zero balance") << true << 0 << std::optional(12) << false
                                  << std::optional<QString>(QStringLiteral("~0 days"));
    // The estimate needs auto-renewal and a daily price above zero. A price of 0 would divide by
    // zero and a negative one would give negative days, so both count as having no price.
    QTest::newRow("auto-renew off") << false << 2500 << std::optional(12) << false << absent;
    QTest::newRow("no daily price") << true << 2500 << std::optional<int>() << false << absent;
    QTest::newRow("daily price 0") << true << 2500 << std::optional(0) << false << absent;
    QTest::newRow("negative daily price") << true << 2500 << std::optional(-5) << false << absent;
  }

  void balanceCover() {
    QFETCH(bool, autoRenew);
    QFETCH(int, balance);
    QFETCH(std::optional<int>, dailyPrice);
    QFETCH(bool, inRussian);
    QFETCH(std::optional<QString>, row);
    SubscriptionFigures subscription;
    subscription.autoRenew = autoRenew;
    subscription.balanceRub = balance;
    subscription.dailyPriceRub = dailyPrice;
    // An empty slide and no user are enough here, since the cover is worked out from the
    // subscription's figures and the language. An absent optional means that the row is not shown,
    // which differs from an empty text.
    const ManageRows rows =
        manageRows(PlanSlide{}, subscription, std::nullopt, inRussian ? russian() : english(), localNoon(2026, 3, 6));
    QCOMPARE(rows.balanceCover, row);
  }

  void planSlide_data() {
    QTest::addColumn<std::optional<QString>>("catalogueId");
    QTest::addColumn<std::optional<QString>>("catalogueName");
    QTest::addColumn<bool>("hasUser");
    QTest::addColumn<std::optional<QString>>("userPlan");
    QTest::addColumn<bool>("inRussian");
    QTest::addColumn<QString>("planId");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("daysLeft");
    const std::optional<QString> none;
    // The user's own "standard monthly" is passed over because the catalogue supplies a name.
    QTest::newRow("catalogue plan") << std::optional<QString>("standard") << std::optional<QString>("Standard") << true
                                    << std::optional<QString>("standard monthly") << false << "standard"
                                    << "STANDARD" << 12;
    // Without a catalogue match the title is the user's plan name, changed only in its case, and
    // the plan id falls back to "premium" so that links built from the slide still lead to a plan.
    QTest::newRow("unknown plan name shown unchanged")
        << none << none << true << std::optional<QString>("Gold Team") << false << "premium"
        << "GOLD TEAM" << 12;
    QTest::newRow("no user") << none << none << false << none << false << "premium"
                             << "NO ACTIVE PLAN" << 0;
    QTest::newRow("no user, russian") << none << none << false << none << true << "premium"
                                      << QString::fromUtf8("НЕТ АКТИВНОГО ПЛАНА") << 0;
    // The days come from the user even when the plan name is missing, so a title without a plan
    // can stand beside 12 days left.
    QTest::newRow("user without plan") << none << none << true << none << false << "premium"
                                       << "NO ACTIVE PLAN" << 12;
  }

  void planSlide() {
    QFETCH(std::optional<QString>, catalogueId);
    QFETCH(std::optional<QString>, catalogueName);
    QFETCH(bool, hasUser);
    QFETCH(std::optional<QString>, userPlan);
    QFETCH(bool, inRussian);
    QFETCH(QString, planId);
    QFETCH(QString, title);
    QFETCH(int, daysLeft);
    const auto user = hasUser ? userWith(0, 0, 12, true, userPlan) : std::nullopt;
    const PlanSlide slide = slideFor(catalogueId, catalogueName, user, inRussian ? russian() : english());
    // The slide's own id is the same in every row; the plan it stands for is in planId, which is
    // the one to use for links.
    QCOMPARE(slide.id, QStringLiteral("current"));
    QCOMPARE(slide.planId, planId);
    QCOMPARE(slide.title, title);
    QCOMPARE(slide.daysLeft, daysLeft);
  }

  void cardWithoutUser() {
    const PlanSlide slide = slideFor(std::nullopt, std::nullopt, std::nullopt, english());
    // With neither a subscription nor a user the card shows figures of zero instead of blanks. The
    // renewal is the exception, as a date cannot be worked out from 0 days.
    const StatusCard card = statusCard(slide, SubscriptionFigures{}, std::nullopt, localNoon(2026, 3, 6));
    QVERIFY(!card.active);
    QCOMPARE(card.pillKey, QStringLiteral("profile.inactive"));
    // QRgb is laid out as alpha, red, green, blue, so the leading FF means fully opaque.
    QCOMPARE(card.pillColor.rgba(), QRgb(0xFFFF1A1A));
    QCOMPARE(card.captionKey, QStringLiteral("home.planInactive"));
    QCOMPARE(card.devices, QStringLiteral("0/0"));
    QCOMPARE(card.renewal, QString::fromUtf8("—"));
    QCOMPARE(card.daysLeft, QStringLiteral("0"));
    QCOMPARE(card.usage.text(), QStringLiteral("0 / 0 GB"));
    QCOMPARE(card.usage.percentText(), QStringLiteral("0%"));
  }

  void cardWithActiveUser() {
    // The dereference copies the user out of an optional that userWith always fills, so that
    // device figures can be added.
    AppUser user = *userWith(30, 100, 1, true, QStringLiteral("Premium"));
    user.devicesUsed = 2;
    user.devicesLimit = 3;
    const PlanSlide slide = slideFor(QStringLiteral("premium"), QStringLiteral("Premium"), user, english());
    const StatusCard card = statusCard(slide, SubscriptionFigures{}, user, localNoon(2026, 3, 6));
    QCOMPARE(card.pillKey, QStringLiteral("profile.active"));
    QCOMPARE(card.pillColor.rgba(), QRgb(0xFF22C55E));
    QCOMPARE(card.captionKey, QStringLiteral("home.planActive"));
    QCOMPARE(card.devices, QStringLiteral("2/3"));
    // One day after the fixed 6 March.
    QCOMPARE(card.renewal, QStringLiteral("7 Mar"));
    QCOMPARE(card.daysLeft, QStringLiteral("1"));
  }

  void manageRowsWithoutAnyFigures() {
    const PlanSlide slide = slideFor(std::nullopt, std::nullopt, std::nullopt, english());
    const ManageRows rows = manageRows(slide, SubscriptionFigures{}, std::nullopt, english(), localNoon(2026, 3, 6));
    QCOMPARE(rows.plan, QString::fromUtf8("—"));
    QCOMPARE(rows.daysLeft, QStringLiteral("0"));
    QCOMPARE(rows.traffic, QStringLiteral("0 / 0 GB"));
    // The rows put spaces around the slash, unlike the card's "0/0", so the two texts are not
    // interchangeable.
    QCOMPARE(rows.devices, QStringLiteral("0 / 0"));
    QCOMPARE(rows.renewal, QString::fromUtf8("—"));
    QCOMPARE(rows.expiry, QString::fromUtf8("—"));
    QVERIFY(!rows.balanceCover);
    // With no figures at all the button offers a new plan, not a renewal. The link still names
    // premium, the plan id the slide falls back to.
    QCOMPARE(rows.primaryKey, QStringLiteral("home.getPlan"));
    QCOMPARE(rows.subscriptionPath, QStringLiteral("/subscription?plan=premium"));
  }

  void manageRowsPreferTheSubscriptionService() {
    // User and subscription disagree on purpose, so each expected value reveals its source. Fields
    // left unset in the subscription fall through to the user one at a time.
    AppUser user = *userWith(5, 50, 3, true, QStringLiteral("Lite"));
    user.devicesUsed = 1;
    user.devicesLimit = 5;
    SubscriptionFigures subscription;
    subscription.planName = QStringLiteral("Premium");
    subscription.daysLeft = 20;
    subscription.trafficUsedGb = 30;
    subscription.devicesLimit = 3;  // devicesUsed stays the user's
    subscription.expiresAt = QDateTime(QDate(2026, 3, 26), QTime(9, 0));
    const PlanSlide slide = slideFor(QStringLiteral("premium"), QStringLiteral("Premium"), user, english());
    const ManageRows rows = manageRows(slide, subscription, user, english(), localNoon(2026, 3, 6));
    QCOMPARE(rows.plan, QStringLiteral("Premium"));
    QCOMPARE(rows.daysLeft, QStringLiteral("20"));
    // The 30 comes from the subscription and the 50 from the user, as the subscription sets no
    // limit.
    QCOMPARE(rows.traffic, QStringLiteral("30 / 50 GB"));
    QCOMPARE(rows.devices, QStringLiteral("1 / 3"));
    QCOMPARE(rows.renewal, QStringLiteral("9 Mar"));  // the user's days, not the service's
    QCOMPARE(rows.expiry, QStringLiteral("26.03.2026"));
    QCOMPARE(rows.primaryKey, QStringLiteral("home.renewPlan"));
    QCOMPARE(rows.subscriptionPath, QStringLiteral("/subscription?plan=premium"));
  }

  // The QML path: maps with null members read as absent figures.
  void qmlMapsReadAbsentFigures() {
    HomeLogic logic;
    // QML calls pass no time, so the clock is replaced to make the renewal date predictable. It
    // has to be set before the first call that reads it.
    logic.setClock([] { return localNoon(2026, 3, 6); });
    const QVariantMap user{{"displayName", "Ann"}, {"isActive", true},     {"planName", "Gold"}, {"daysLeft", 1},
                           {"trafficUsedGb", 5},   {"trafficLimitGb", 50}, {"devicesUsed", 2},   {"devicesLimit", 4}};
    // A null member and a missing one both mean no figure. The limit is given as a double, as
    // numbers from JavaScript can be, and must still read as the whole number 100.
    const QVariantMap subscription{{"planName", QVariant::fromValue(nullptr)},
                                   {"trafficUsedGb", QVariant::fromValue(nullptr)},
                                   {"trafficLimitGb", 100.0},
                                   {"autoRenew", true},
                                   {"balanceRub", 2500},
                                   {"dailyPriceRub", 12}};
    const QVariantMap usage = logic.usage(subscription, user);
    // The use is null in the subscription, so the user's 5 stands in against the subscription's
    // limit of 100, which makes 5%.
    QCOMPARE(usage.value("text").toString(), QStringLiteral("5 / 100 GB"));
    QCOMPARE(usage.value("percentText").toString(), QStringLiteral("5%"));

    const QVariantMap slide = logic.planSlide(QVariant::fromValue(nullptr), QVariant(), user, "en");
    QCOMPARE(slide.value("title").toString(), QStringLiteral("GOLD"));
    QCOMPARE(slide.value("planId").toString(), QStringLiteral("premium"));

    // The slide's map is handed back as it came, the way QML passes it from one call to the next,
    // so the keys written by planSlide must be those that manageRows reads.
    const QVariantMap rows = logic.manageRows(slide, subscription, user, "ru");
    QCOMPARE(rows.value("plan").toString(), QStringLiteral("Gold"));
    QCOMPARE(rows.value("devices").toString(), QStringLiteral("2 / 4"));
    // The month stays "Mar" although the rows were asked for in Russian, while the unit of the
    // balance cover below is translated.
    QCOMPARE(rows.value("renewal").toString(), QStringLiteral("7 Mar"));
    // An optional row becomes a flag and a text in the map, so QML can test the flag instead of
    // the text.
    QVERIFY(rows.value("showBalanceCover").toBool());
    QCOMPARE(rows.value("balanceCover").toString(), QString::fromUtf8("~208 дн."));

    // An empty map stands for no user, which gives the dash here and the inactive card with 0/0
    // devices below.
    QCOMPARE(logic.renewalLabel(QVariantMap()), QString::fromUtf8("—"));
    const QVariantMap card = logic.statusCard(slide, subscription, QVariantMap());
    QCOMPARE(card.value("devices").toString(), QStringLiteral("0/0"));
    QCOMPARE(card.value("pillKey").toString(), QStringLiteral("profile.inactive"));
  }

  void restoreSelection_data() {
    QTest::addColumn<std::optional<QString>>("saved");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<std::optional<QString>>("target");
    const std::optional<QString> none;
    // The target is the entry to switch to; none means that the current selection stays.
    QTest::newRow("nothing saved") << none << "auto" << none;
    // No target, though "mobile" is in the catalogue: it is selected already, so there is nothing
    // to change.
    QTest::newRow("already selected") << std::optional<QString>("mobile") << "mobile" << none;
    QTest::newRow("catalogue entry") << std::optional<QString>("mobile") << "auto" << std::optional<QString>("mobile");
    // A saved value may be any text, so it has to equal a catalogue entry before it is used. The
    // comparison is exact, which is why "Mobile" in the next row is refused as well.
    QTest::newRow("not a catalogue identifier")
        << std::optional<QString>(QString::fromUtf8("Стелс § 2")) << "auto" << none;
    QTest::newRow("case matters") << std::optional<QString>("Mobile") << "auto" << none;
  }

  void restoreSelection() {
    QFETCH(std::optional<QString>, saved);
    QFETCH(QString, selected);
    QFETCH(std::optional<QString>, target);
    // The catalogue is passed in as a plain list, so the function depends on no loaded server
    // data. One id has a capital inside, so lowering the case of saved values would lose it.
    const QStringList catalogue{"auto", "fast", "mobile", "secure", "stealth", "maxStealth"};
    QCOMPARE(restoreSelectionTarget(saved, selected, catalogue), target);
  }
};

// No display is needed: QColor is a plain value type and works without a GUI application.
QTEST_GUILESS_MAIN(HomeLogicTest)
#include "tst_home_logic.moc"

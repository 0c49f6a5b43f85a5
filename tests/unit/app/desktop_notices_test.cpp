/*
 * Table-driven tests pin when DesktopNoticeRules yields a notice and the wording it carries, in
 * English and Russian. Rows feed the inputs together with the expected title and message, and an
 * empty title stands for "no notice". Time is passed in as an argument, fixed at noon of one day,
 * so results do not depend on when the test runs. The rules object remembers what it has already
 * said, so table rows start with a fresh one, while the tests about repetition keep a single
 * object across several calls and depend on their order.
 */
#include <QtTest>

#include <optional>

#include "app/desktop_notices.h"

using namespace orvex;

// QtTest stores column values as QVariant, so a type used in addColumn and QFETCH has to be known
// to the meta-type system.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(orvex::AppLanguage)

// The decisions behind the desktop notifications: when one is due and what it says.
class DesktopNoticesTest : public QObject {
  Q_OBJECT

  static QDateTime noon() { return QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::LocalTime); }

 private Q_SLOTS:
  // QtTest calls this before tunnelDropped and then runs that test once per row. Values are
  // streamed in the order the columns are added, and the column names must match the QFETCH names
  // exactly. Plain literals are read as UTF-8 for the QString columns, which keeps the Russian
  // text intact.
  void tunnelDropped_data() {
    QTest::addColumn<bool>("notificationsOn");
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<bool>("reconnecting");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("on, English") << true << AppLanguage::en << false << false << "VPN connection lost"
                                 << "The tunnel stopped without your request. Your traffic is no longer protected.";
    QTest::newRow("on, Russian") << true << AppLanguage::ru << false << false << "VPN-соединение потеряно"
                                 << "Туннель остановился без вашей команды. Ваш трафик больше не защищён.";
    QTest::newRow("off") << false << AppLanguage::en << false << false << QString() << QString();
    // Claiming "no longer protected" while the block holds would be as wrong as the reverse.
    QTest::newRow("blocked, English")
        << true << AppLanguage::en << true << false << "VPN connection lost"
        << "The tunnel stopped without your request. The kill switch is blocking the internet until you reconnect or "
           "choose Unblock.";
    QTest::newRow("blocked, Russian")
        << true << AppLanguage::ru << true << false << "VPN-соединение потеряно"
        << "Туннель остановился без вашей команды. Kill Switch блокирует интернет, пока вы не переподключитесь или "
           "не выберете «Разблокировать».";
    // With notifications off, the block does not force a notice through: the setting wins over the
    // other flags.
    QTest::newRow("blocked, off") << false << AppLanguage::en << true << false << QString() << QString();
    // While the client brings the tunnel back, the notice says so rather than asking the user to act.
    QTest::newRow("reconnecting, English") << true << AppLanguage::en << false << true << "VPN connection lost"
                                           << "The tunnel stopped without your request. Reconnecting…";
    QTest::newRow("reconnecting, Russian") << true << AppLanguage::ru << false << true << "VPN-соединение потеряно"
                                           << "Туннель остановился без вашей команды. Переподключение…";
    QTest::newRow("reconnecting, blocked, English")
        << true << AppLanguage::en << true << true << "VPN connection lost"
        << "The tunnel stopped without your request. Reconnecting; the kill switch keeps the internet blocked until "
           "the tunnel is back.";
    QTest::newRow("reconnecting, blocked, Russian")
        << true << AppLanguage::ru << true << true << "VPN-соединение потеряно"
        << "Туннель остановился без вашей команды. Идёт переподключение; Kill Switch блокирует интернет, пока туннель "
           "не восстановится.";
    QTest::newRow("reconnecting, off") << false << AppLanguage::en << true << true << QString() << QString();
  }

  void tunnelDropped() {
    QFETCH(bool, notificationsOn);
    QFETCH(AppLanguage, language);
    QFETCH(bool, blocked);
    QFETCH(bool, reconnecting);
    QFETCH(QString, title);
    QFETCH(QString, message);
    // One object serves both passes of the loop, so a rule that remembered the first drop would
    // fail on the second pass.
    DesktopNoticeRules rules;
    // Every drop is news, so a second one is announced too.
    for (int i = 0; i < 2; ++i) {
      const auto notice = rules.tunnelDropped(notificationsOn, language, blocked, reconnecting);
      // An empty title in the row means the optional must be empty as well. QCOMPARE leaves the
      // function on a mismatch, so the next line runs only when both sides agree.
      QCOMPARE(notice.has_value(), !title.isEmpty());
      // The parentheses around the braced value keep the preprocessor from taking its comma as an
      // argument separator of QCOMPARE.
      if (notice) QCOMPARE(*notice, (DesktopNotice{title, message}));
    }
  }

  // The retries after a drop gave up by themselves: said once, with why, in the interface language.
  void reconnectGaveUp_data() {
    QTest::addColumn<bool>("notificationsOn");
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<bool>("repeating");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // The repeating flag selects the reason: true gives the text about the connection dropping
    // again, false the one about the account not being accepted.
    QTest::newRow("repeating, English")
        << true << AppLanguage::en << true << "Reconnecting stopped"
        << "The connection dropped again right after it came back up. Connect again when you are ready.";
    QTest::newRow("refused, Russian") << true << AppLanguage::ru << false << "Переподключение остановлено"
                                      << "Сервис не принял этот аккаунт. Откройте OrvexProxy, чтобы узнать причину.";
    QTest::newRow("off") << false << AppLanguage::en << true << QString() << QString();
  }

  void reconnectGaveUp() {
    QFETCH(bool, notificationsOn);
    QFETCH(AppLanguage, language);
    QFETCH(bool, repeating);
    QFETCH(QString, title);
    QFETCH(QString, message);
    const auto notice = DesktopNoticeRules().reconnectGaveUp(notificationsOn, language, repeating);
    QCOMPARE(notice.has_value(), !title.isEmpty());
    if (notice) QCOMPARE(*notice, (DesktopNotice{title, message}));
  }

  // The plan's end against "now" (noon of a fixed day), with the notifications setting.
  void planChecked_data() {
    QTest::addColumn<bool>("notificationsOn");
    // An optional column lets the table tell "no plan" (no value) from a value that holds an
    // invalid date; both must stay silent.
    QTest::addColumn<std::optional<QDateTime>>("expiresAt");
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    // The same fixed moment that planChecked passes as the current time, so each offset below is
    // exactly the time left.
    const QDateTime now = noon();
    const QString soon = QStringLiteral("Your plan ends soon");
    QTest::newRow("no plan") << true << std::optional<QDateTime>() << AppLanguage::en << QString() << QString();
    QTest::newRow("invalid date") << true << std::optional<QDateTime>(QDateTime()) << AppLanguage::en << QString()
                                  << QString();
    QTest::newRow("ten days left") << true << std::optional(now.addDays(10)) << AppLanguage::en << QString()
                                   << QString();
    // Together with the next row this fixes the edge of the window: 3 days plus 60 seconds is
    // still silent, exactly 3 days already speaks.
    QTest::newRow("three days and a minute")
        << true << std::optional(now.addDays(3).addSecs(60)) << AppLanguage::en << QString() << QString();
    QTest::newRow("exactly three days") << true << std::optional(now.addDays(3)) << AppLanguage::en << soon
                                        << "Days left on your plan: 3. Renew it to stay protected.";
    // Part of a day counts as a whole one: 2 days and 1 hour is reported as 3, and the 8 hours in
    // the next row as 1.
    QTest::newRow("two days and an hour") << true << std::optional(now.addDays(2).addSecs(3600)) << AppLanguage::en
                                          << soon << "Days left on your plan: 3. Renew it to stay protected.";
    QTest::newRow("eight hours") << true << std::optional(now.addSecs(8 * 3600)) << AppLanguage::en << soon
                                 << "Days left on your plan: 1. Renew it to stay protected.";
    QTest::newRow("eight hours, Russian")
        << true << std::optional(now.addSecs(8 * 3600)) << AppLanguage::ru << "Тариф скоро закончится"
        << "Дней до окончания тарифа: 1. Продлите его, чтобы оставаться под защитой.";
    // An end equal to the current time already counts as ended, so a notice never says that 0 days
    // are left.
    QTest::newRow("ends right now") << true << std::optional(now) << AppLanguage::en << "Your plan has ended"
                                    << "Renew your plan to keep using the VPN.";
    QTest::newRow("ended a week ago") << true << std::optional(now.addDays(-7)) << AppLanguage::en
                                      << "Your plan has ended"
                                      << "Renew your plan to keep using the VPN.";
    QTest::newRow("ends tomorrow, notifications off")
        << false << std::optional(now.addDays(1)) << AppLanguage::en << QString() << QString();
    QTest::newRow("ended, notifications off")
        << false << std::optional(now.addDays(-1)) << AppLanguage::en << QString() << QString();
  }

  void planChecked() {
    QFETCH(bool, notificationsOn);
    QFETCH(std::optional<QDateTime>, expiresAt);
    QFETCH(AppLanguage, language);
    QFETCH(QString, title);
    QFETCH(QString, message);
    DesktopNoticeRules rules;
    const auto notice = rules.planChecked(notificationsOn, expiresAt, noon(), language);
    QCOMPARE(notice.has_value(), !title.isEmpty());
    if (notice) QCOMPARE(*notice, (DesktopNotice{title, message}));
  }

  // Hourly refreshes: the first due check of a day speaks, the rest of that day stays quiet, the
  // next day speaks again. A check with nothing to say does not use up the day.
  void planCheckedAtMostOnceADay() {
    // The object is shared by all the checks below because the memory of the last notice is what
    // is being tested; reordering the calls changes the results.
    DesktopNoticeRules rules;
    const QDateTime start = noon();
    const std::optional<QDateTime> farAway = start.addDays(30);
    QVERIFY(!rules.planChecked(true, farAway, start, AppLanguage::en));
    // Noon plus 30 hours is 18:00 on the next day, so the plan is inside the three-day window from
    // the first check on.
    const std::optional<QDateTime> ends = start.addSecs(3600 * 30);
    // Notifications off at first: nothing shown, and the day is not used up either.
    QVERIFY(!rules.planChecked(false, ends, start, AppLanguage::en));
    // 13:00 on the first day, with 29 hours left: the first notice, which uses up that day.
    QVERIFY(rules.planChecked(true, ends, start.addSecs(3600), AppLanguage::en));
    // Hours 2 to 11 run from 14:00 to 23:00 of the same date. Hour 12 would be midnight, where the
    // next day begins, so the loop stops before it.
    for (int hour = 2; hour < 12; ++hour)
      QVERIFY(!rules.planChecked(true, ends, start.addSecs(3600 * hour), AppLanguage::en));
    // 01:00 on the next date, only 12 hours after the first notice: the limit follows the calendar
    // day, not a span of 24 hours. With 17 hours left the count rounds up to 1.
    const auto nextDay = rules.planChecked(true, ends, start.addSecs(3600 * 13), AppLanguage::en);
    QVERIFY(nextDay);
    QCOMPARE(nextDay->message, QStringLiteral("Days left on your plan: 1. Renew it to stay protected."));
    QVERIFY(!rules.planChecked(true, ends, start.addSecs(3600 * 14), AppLanguage::en));
    // 01:00 on the third date, 7 hours past the end. A new day has begun, so the notice is due
    // again, now with the "ended" wording.
    const auto expired = rules.planChecked(true, ends, start.addSecs(3600 * 37), AppLanguage::en);
    QVERIFY(expired);
    QCOMPARE(expired->title, QStringLiteral("Your plan has ended"));
  }

  void windowClosedToTrayOnce_data() {
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<QString>("title");
    QTest::newRow("English") << AppLanguage::en << "OrvexProxy is still running";
    QTest::newRow("Russian") << AppLanguage::ru << "OrvexProxy продолжает работать";
  }

  void windowClosedToTrayOnce() {
    QFETCH(AppLanguage, language);
    QFETCH(QString, title);
    // The memory of having spoken lives in this object, so each language row starts anew and gets
    // its own first notice.
    DesktopNoticeRules rules;
    const auto first = rules.windowClosedToTray(language);
    QVERIFY(first);
    QCOMPARE(first->title, title);
    // Only the title is pinned here; the message may be reworded as long as it is not empty.
    QVERIFY(!first->message.isEmpty());
    // Asked twice, so that a rule which merely alternated between speaking and silence would fail
    // on the third close.
    QVERIFY(!rules.windowClosedToTray(language));
    QVERIFY(!rules.windowClosedToTray(language));
  }
};

// The guiless main creates a QCoreApplication, so these tests run without a display; a test that
// needs windows or fonts would require QTEST_MAIN instead.
QTEST_GUILESS_MAIN(DesktopNoticesTest)
#include "desktop_notices_test.moc"

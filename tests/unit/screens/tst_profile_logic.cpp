/*
 * Checks the text rules of the profile screen as tables: what the account card shows for a given
 * user, when the typed delete word counts as a confirmation, and which text a failed e-mail link
 * shows. The account and error rules are plain functions that get their language through an
 * AppStrings argument, so those tests need no settings. The delete word check takes its language
 * from a settings object, which its test therefore sets up first.
 */
#include <QTest>

#include "api/api_exception.h"
#include "screens/home/home_logic.h"
#include "screens/profile/profile_logic.h"
#include "screens/profile/profile_model.h"
#include "settings/settings_service.h"
#include "support/await.h"
#include "support/vpn_test_support.h"

using namespace orvex;

// Enum values travel through the data tables as int and are cast back in the test slots.
class TstProfileLogic : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void accountFacts_data() {
    QTest::addColumn<QVariantMap>("user");
    QTest::addColumn<bool>("autoRenew");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("expected");  // title, plan, days, traffic, devices, auto-renew, active

    QTest::newRow("signed out") << QVariantMap() << false << int(AppLanguage::en)
                                << QStringList{"Orvex user", "—", "0", "0 / 0 GB", "0 of 0", "Off", "no"};
    QTest::newRow("account without a plan")
        << QVariantMap{{"displayName", "Free User"}} << false << int(AppLanguage::en)
        << QStringList{"Free User", "—", "0", "0 / 0 GB", "1 of 5", "Off", "no"};
    QTest::newRow("active plan, auto-renew on")
        << QVariantMap{{"displayName", "Demo User"}, {"isActive", true},
                       {"planName", "Premium"},      {"daysLeft", 23},
                       {"trafficUsedGb", 12},        {"trafficLimitGb", 100},
                       {"devicesUsed", 2},           {"devicesLimit", 5}}
        << true << int(AppLanguage::en)
        << QStringList{"Demo User", "Premium", "23", "12 / 100 GB", "2 of 5", "On", "yes"};
    // The map has a plan name but no isActive or daysLeft, so the plan is shown while the days
    // read 0 and active is "no": a plan name alone does not make the account active. Auto-renew is
    // a separate argument, not part of the map.
    QTest::newRow("in Russian") << QVariantMap{{"displayName", "Demo User"},
                                               {"planName", "Premium"},
                                               {"trafficUsedGb", 12},
                                               {"trafficLimitGb", 100}}
                                << true << int(AppLanguage::ru)
                                << QStringList{"Demo User", "Premium", "0", "12 / 100 ГБ", "1 из 5", "Вкл.", "no"};
    // An empty plan name must give the same dash as a missing one, not an empty line on the card.
    QTest::newRow("blank plan name reads as none")
        << QVariantMap{{"displayName", "X"}, {"planName", ""}} << false << int(AppLanguage::en)
        << QStringList{"X", "—", "0", "0 / 0 GB", "1 of 5", "Off", "no"};
  }

  void accountFacts() {
    QFETCH(QVariantMap, user);
    QFETCH(bool, autoRenew);
    QFETCH(int, language);
    QFETCH(QStringList, expected);
    const profile::AccountFacts facts =
        profile::accountFacts(home::userFromMap(user), autoRenew, AppStrings(AppLanguage(language)));
    // The order must match the expected column. Comparing one list checks all the facts together,
    // and a failure names the first index that differs.
    const QStringList got{facts.title,
                          facts.planName,
                          facts.daysLeft,
                          facts.traffic,
                          facts.devices,
                          facts.autoRenew,
                          facts.active ? "yes" : "no"};
    QCOMPARE(got, expected);
  }

  void deleteWordMustBeTypedWhole_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("matches");

    // Blanks around the word and letter case do not matter, but the word must be complete and
    // stand alone: "DELET" and "DELETE IT" both fail.
    QTest::newRow("whole word") << "DELETE"
                                << "en" << true;
    QTest::newRow("lower case with blanks") << "  delete \t"
                                            << "en" << true;
    QTest::newRow("mixed case") << "DeLeTe"
                                << "en" << true;
    QTest::newRow("part of the word") << "DELET"
                                      << "en" << false;
    QTest::newRow("word and more") << "DELETE IT"
                                   << "en" << false;
    QTest::newRow("empty") << ""
                           << "en" << false;
    // The word belongs to the current language. The English word does not confirm in Russian, nor
    // the other way round, even though case is ignored.
    QTest::newRow("Russian word in Russian") << "удалить"
                                             << "ru" << true;
    QTest::newRow("English word in Russian") << "DELETE"
                                             << "ru" << false;
    QTest::newRow("Russian word in English") << "УДАЛИТЬ"
                                             << "en" << false;
  }

  void deleteWordMustBeTypedWhole() {
    QFETCH(QString, typed);
    QFETCH(QString, language);
    QFETCH(bool, matches);
    // Declared before the check, which is given a pointer to these settings, so they are destroyed
    // after it.
    test::TestSettings settings;
    // Set before the check is created, so it starts out with the row's language.
    test::runTask(settings.settings->setAppLanguage(appLanguageFromCode(language)));
    DeleteWordCheck check(settings.settings.get());
    check.setTyped(typed);
    QCOMPARE(check.matches(), matches);
  }

  void emailLinkErrors_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("expected");

    // 409 and 401 get a translated text of their own and the backend's wording is dropped:
    // "Conflict" never reaches the user. For other statuses, such as 429, the backend's text is
    // kept.
    QTest::newRow("taken") << 409 << "Conflict" << int(AppLanguage::en)
                           << "This e-mail is already linked to another account.";
    QTest::newRow("wrong code, Russian") << 401 << "Invalid code." << int(AppLanguage::ru)
                                         << "Неверный код. Попробуйте ещё раз.";
    QTest::newRow("other status keeps the backend's text")
        << 429 << "Too many requests." << int(AppLanguage::en) << "Too many requests.";
    QTest::newRow("no status (checked before sending)")
        << 0 << "Enter a valid e-mail address." << int(AppLanguage::en) << "Enter a valid e-mail address.";
  }

  void emailLinkErrors() {
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(int, language);
    QFETCH(QString, expected);
    // The table writes 0 for "no status", which becomes an empty optional here. Passing 0 itself
    // would test a status code instead of an error raised without a response.
    const ApiException failure(message, status == 0 ? std::nullopt : std::optional<int>(status));
    QCOMPARE(profile::emailLinkErrorText(failure, AppStrings(AppLanguage(language))), expected);
  }
};

QTEST_MAIN(TstProfileLogic)
#include "tst_profile_logic.moc"

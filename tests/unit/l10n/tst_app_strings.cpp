/*
 * Checks how the app's texts are looked up, filled with arguments, put into plural forms and
 * chosen by language code, then inspects the shipped table itself. Most tests come in pairs: a
 * _data slot fills named columns and Qt Test runs the slot of the same name once per row, so a
 * column's name and type must match its QFETCH. In the lookup and format tests the builtIn column
 * picks the table: true reads the shipped texts, false the small table below, whose gaps the
 * completeness test would reject in the shipped one. The default locale is set once, before the
 * other slots run.
 */
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <array>
#include <limits>

#include "build_config.h"
#include "l10n/app_strings.h"
#include "settings/settings_service.h"

using namespace orvex;

namespace {

// The length is passed along, so the conversion does not depend on a terminating zero.
QString handle() {
  return QString::fromUtf8(build::kSupportHandle.data(), qsizetype(build::kSupportHandle.size()));
}

// Returns a set, so order and repeats do not count: "{0}+{0}={1}" gives just {0} and {1}.
// Translations can therefore move or repeat a placeholder. Named markers such as {supportHandle}
// are not collected, because only digits match.
QSet<QString> placeholdersOf(const QString& text) {
  static const QRegularExpression placeholder(QStringLiteral("\\{\\d+\\}"));
  QSet<QString> found;
  for (auto it = placeholder.globalMatch(text); it.hasNext();) found.insert(it.next().captured());
  return found;
}

// A small hand-made table: "b" has no Russian text, "c" no English one.
constexpr std::array<AppStringRow, 6> kTestRows{{
    {"a", "A", "А"},
    {"b", "B only in English", ""},
    {"c", "", "только по-русски"},
    {"pair", "{0} and {1}", "{0} и {1}"},
    {"twice", "{0}+{0}={1}", "{0}+{0}={1}"},
    {"wide", "{1}|{10}|{0}", "{1}|{10}|{0}"},
}};

// Built on the first call and alive until the program ends, so it outlasts the AppStrings objects
// that the tests make from it.
const AppStringTable& testTable() {
  static const AppStringTable table(kTestRows, QStringLiteral("@handle"));
  return table;
}

}  // namespace

// Lets the enum travel inside a QVariant, which is how test columns carry their values. The macro
// has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(orvex::AppLanguage)

class TestAppStrings : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this once before the other slots, so it is in force for the data rows too. A
  // number printed through this locale would read 25.000 or 2,5 and fail the rows that expect
  // 25000 and 2.5.
  void initTestCase() {
    // A locale that groups digits must not leak into the numbers of format().
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }

  // The rows fix the order of a lookup: the text in the asked language, then for Russian the
  // English text, and at last the key itself. An empty text in a row counts as missing.
  void lookup_data() {
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("builtIn");

    // Qt Test turns a plain literal into a QString, so these fit the QString columns. The language
    // needs no such help because it is streamed with its own type.
    QTest::newRow("en state") << AppLanguage::en << "home.connected"
                              << "Connected" << true;
    QTest::newRow("ru state") << AppLanguage::ru << "home.connected"
                              << "Подключено" << true;
    QTest::newRow("ru server name") << AppLanguage::ru << "server.maxStealth"
                                    << "Макс Стелс" << true;
    QTest::newRow("en delete word") << AppLanguage::en << "profile.delete.word"
                                    << "DELETE" << true;
    QTest::newRow("ru delete word") << AppLanguage::ru << "profile.delete.word"
                                    << "УДАЛИТЬ" << true;
    QTest::newRow("ru progress ellipsis") << AppLanguage::ru << "home.connecting"
                                          << "Подключение…" << true;
    QTest::newRow("en key in neither") << AppLanguage::en << "server.germany"
                                       << "server.germany" << true;
    QTest::newRow("ru key in neither") << AppLanguage::ru << "server.germany.desc"
                                       << "server.germany.desc" << true;
    QTest::newRow("empty key") << AppLanguage::ru << ""
                               << "" << true;
    QTest::newRow("key is case sensitive") << AppLanguage::en << "Home.Connected"
                                           << "Home.Connected" << true;

    // From here builtIn is false and the rows read kTestRows. The fallback needs half-filled rows,
    // and tableIsComplete() allows none in the shipped table.
    QTest::newRow("ru own text") << AppLanguage::ru << "a"
                                 << "А" << false;
    QTest::newRow("ru falls back to English") << AppLanguage::ru << "b"
                                              << "B only in English" << false;
    // The fallback runs one way only: "c" has a Russian text, yet English does not borrow it and
    // shows the key.
    QTest::newRow("en has no fallback but the key") << AppLanguage::en << "c"
                                                    << "c" << false;
    QTest::newRow("ru only row") << AppLanguage::ru << "c"
                                 << "только по-русски" << false;
    QTest::newRow("neither map") << AppLanguage::ru << "zzz"
                                 << "zzz" << false;
  }

  void lookup() {
    QFETCH(AppLanguage, language);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(bool, builtIn);
    const AppStrings strings = builtIn ? AppStrings(language) : AppStrings(language, testTable());
    QCOMPARE(strings[key], expected);
    // With no arguments format() has to give the same text as the plain lookup, fallback included.
    QCOMPARE(strings.format(key, {}), expected);
  }

  // The args column is a QVariantList, so one row can mix integers, fractions and text as a call
  // from QML can.
  void format_data() {
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("builtIn");

    QTest::newRow("en range") << AppLanguage::en << "sub.notice.topUpRange" << QVariantList{150, 25000}
                              << "Amount must be 150–25000 ₽." << true;
    QTest::newRow("ru range") << AppLanguage::ru << "sub.notice.topUpRange" << QVariantList{150, 25000}
                              << "Сумма должна быть от 150 до 25000 ₽." << true;
    // A JavaScript number may arrive as a double, so 150.0 has to print as 150 without a decimal
    // part.
    QTest::newRow("numbers from QML are doubles")
        << AppLanguage::en << "sub.notice.topUpRange" << QVariantList{150.0, 25000.0}
        << "Amount must be 150–25000 ₽." << true;
    // The value needs more than 32 bits, so this row also fails if the number is narrowed or
    // switches to exponent form.
    QTest::newRow("no grouping of large numbers")
        << AppLanguage::ru << "sub.notice.toppedUp" << QVariantList{qint64(1234567890123)}
        << "Баланс пополнен на 1234567890123 ₽." << true;
    QTest::newRow("negative number") << AppLanguage::en << "devices.deviceN" << QVariantList{-3} << "Device -3" << true;
    QTest::newRow("fraction keeps its digits")
        << AppLanguage::en << "devices.deviceN" << QVariantList{2.5} << "Device 2.5" << true;
    // {x} inside an argument is not a numbered placeholder and has to come through as it is, along
    // with the non-ASCII sign.
    QTest::newRow("text argument unchanged")
        << AppLanguage::ru << "support.reference" << QVariantList{QStringLiteral("T-0042 ₽ {x}")}
        << "Номер T-0042 ₽ {x}" << true;
    QTest::newRow("no arguments leave the placeholder")
        << AppLanguage::en << "home.switching" << QVariantList{} << "Switching to {0}…" << true;
    QTest::newRow("surplus arguments ignored")
        << AppLanguage::en << "home.switching" << QVariantList{QStringLiteral("Stealth"), 7, QStringLiteral("x")}
        << "Switching to Stealth…" << true;
    // Only {0} has an argument here. {1} stays readable in the text instead of turning into an
    // empty gap.
    QTest::newRow("too few arguments") << AppLanguage::ru << "devices.slotsInUse" << QVariantList{2}
                                       << "Занято 2 из {1} слотов" << true;
    QTest::newRow("key in neither map") << AppLanguage::ru << "no.such.key" << QVariantList{1, 2} << "no.such.key"
                                        << true;
    // The fallback comes before the filling: the missing key becomes the text "no.such.{0}", and
    // then {0} is replaced by 5.
    QTest::newRow("missing key with a placeholder is formatted too")
        << AppLanguage::en << "no.such.{0}" << QVariantList{5} << "no.such.5" << true;

    // Arguments are put in by rising index, each over the result of the one before. "{0} and {1}"
    // first becomes "<{1}> and {1}", then argument 1 fills both places and gives "<B> and B".
    QTest::newRow("argument brings in a later placeholder")
        << AppLanguage::en << "pair" << QVariantList{QStringLiteral("<{1}>"), QStringLiteral("B")} << "<B> and B"
        << false;
    // The reverse case: when argument 1 brings in "{0}", index 0 has already been handled, so that
    // text stays. The steps are "A и {1}" and then "A и {0}".
    QTest::newRow("argument brings in an earlier placeholder")
        << AppLanguage::ru << "pair" << QVariantList{QStringLiteral("A"), QStringLiteral("{0}")} << "A и {0}" << false;
    QTest::newRow("every occurrence") << AppLanguage::en << "twice" << QVariantList{2, 4} << "2+2=4" << false;
    // {10} must not be taken for {1} with a stray 0. Eleven arguments are needed to reach index
    // 10, and the text "{1}|{10}|{0}" then reads 1|10|0.
    QTest::newRow("two-digit index") << AppLanguage::en << "wide" << QVariantList{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}
                                     << "1|10|0" << false;
  }

  void format() {
    QFETCH(AppLanguage, language);
    QFETCH(QString, key);
    QFETCH(QVariantList, args);
    QFETCH(QString, expected);
    QFETCH(bool, builtIn);
    // The constructor without a table uses the shipped texts; the other one takes the table to
    // read from.
    const AppStrings strings = builtIn ? AppStrings(language) : AppStrings(language, testTable());
    QCOMPARE(strings.format(key, args), expected);
    // The free function takes no table, so it can be compared only on the rows that use the
    // shipped one.
    if (builtIn) QCOMPARE(appStringsText(language, key, args), expected);
  }

  // The rows follow the Russian plural rule and ignore the sign. Last two digits 11 to 14 give
  // .many; otherwise a last digit of 1 gives .one, 2 to 4 give .few and the rest .many. So 22 is
  // .few, but 112 ends in 12 and is .many.
  void pluralSuffix_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("suffix");
    // The last two rows are the limits of the type. The lowest value has no positive counterpart
    // in qint64, so the sign cannot simply be dropped by negating the count; its last digits 08
    // lead to .many.
    const std::initializer_list<std::pair<qint64, const char*>> rows = {
        {0, ".many"},
        {1, ".one"},
        {2, ".few"},
        {3, ".few"},
        {4, ".few"},
        {5, ".many"},
        {9, ".many"},
        {10, ".many"},
        {11, ".many"},
        {12, ".many"},
        {14, ".many"},
        {15, ".many"},
        {20, ".many"},
        {21, ".one"},
        {22, ".few"},
        {24, ".few"},
        {25, ".many"},
        {101, ".one"},
        {111, ".many"},
        {112, ".many"},
        {114, ".many"},
        {121, ".one"},
        {1000, ".many"},
        {1001, ".one"},
        {-1, ".one"},
        {-2, ".few"},
        {-11, ".many"},
        {-21, ".one"},
        {-112, ".many"},
        {std::numeric_limits<qint64>::min(), ".many"},  // ...808
        {std::numeric_limits<qint64>::max(), ".many"},  // ...807
    };
    // Each row is named after its count, so a failure shows the number at once. The cast makes the
    // argument match %lld.
    for (const auto& [count, suffix] : rows) QTest::addRow("%lld", qlonglong(count)) << count << QString(suffix);
  }

  void pluralSuffix() {
    QFETCH(qint64, count);
    QFETCH(QString, suffix);
    // The qualified name is needed: inside the class, plain pluralSuffix would mean this slot and
    // not the function under test.
    QCOMPARE(orvex::pluralSuffix(count), suffix);
  }

  // The suffix is appended to the base to make a key, as in "sub.month" with 21 giving
  // "sub.month.one". Both languages share the suffix rule, so 21 selects .one in English as well
  // and the word is "month".
  void pluralWord_data() {
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ru 21 months") << AppLanguage::ru << qint64(21) << "sub.month"
                                  << "месяц";
    QTest::newRow("en 21 months") << AppLanguage::en << qint64(21) << "sub.month"
                                  << "month";
    QTest::newRow("ru 11 months") << AppLanguage::ru << qint64(11) << "sub.month"
                                  << "месяцев";
    QTest::newRow("en 11 months") << AppLanguage::en << qint64(11) << "sub.month"
                                  << "months";
    QTest::newRow("ru -2 months") << AppLanguage::ru << qint64(-2) << "sub.month"
                                  << "месяца";
    QTest::newRow("ru 3 devices") << AppLanguage::ru << qint64(3) << "sub.device"
                                  << "устройства";
    QTest::newRow("ru 5 devices") << AppLanguage::ru << qint64(5) << "sub.device"
                                  << "устройств";
    QTest::newRow("en 1 device") << AppLanguage::en << qint64(1) << "sub.device"
                                 << "device";
    // No text exists under the composed key, so the usual fallback returns that key, suffix
    // included.
    QTest::newRow("unknown base shows the key") << AppLanguage::ru << qint64(2) << "sub.year"
                                                << "sub.year.few";
  }

  void pluralWord() {
    QFETCH(AppLanguage, language);
    QFETCH(qint64, count);
    QFETCH(QString, base);
    QFETCH(QString, expected);
    // plural() returns the word alone; the count chooses the form but does not appear in the
    // result.
    QCOMPARE(AppStrings(language).plural(count, base), expected);
  }

  // Case and surrounding white space do not matter. A code that begins with "ru", or the
  // language's own name, gives Russian; "kru" shows that "ru" further inside is not enough. The
  // remaining rows, the empty code among them, end in English.
  void languageFromCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<AppLanguage>("expected");
    QTest::newRow("ru") << "ru" << AppLanguage::ru;
    QTest::newRow("capitals and spaces") << "  RU\t" << AppLanguage::ru;
    QTest::newRow("region") << "ru_RU" << AppLanguage::ru;
    QTest::newRow("word Russian") << "Russian" << AppLanguage::ru;
    QTest::newRow("own name") << " Русский " << AppLanguage::ru;
    QTest::newRow("en") << "en" << AppLanguage::en;
    QTest::newRow("other language") << "de-DE" << AppLanguage::en;
    QTest::newRow("ru only inside") << "kru" << AppLanguage::en;
    QTest::newRow("empty") << "" << AppLanguage::en;
  }

  void languageFromCode() {
    QFETCH(QString, code);
    QFETCH(AppLanguage, expected);
    QCOMPARE(appLanguageFromCode(code), expected);
  }

  // The shipped table: complete, parallel in both languages, typographically consistent.
  void tableIsComplete() {
    const auto rows = appStringRows();
    // The number is fixed on purpose of the check: adding or dropping a shipped row has to be
    // matched here and in the counts per prefix below.
    QCOMPARE(rows.size(), std::size_t(238));

    const AppStringTable& table = AppStringTable::builtIn();
    QStringList rowKeys;
    for (const AppStringRow& row : rows) rowKeys << QString::fromUtf8(row.key.data(), qsizetype(row.key.size()));
    // The client's own keys follow the shipped ones.
    for (const AppStringRow& row : clientStringRows())
      rowKeys << QString::fromUtf8(row.key.data(), qsizetype(row.key.size()));
    // These compare whole lists, so order counts as well as content. A key that is absent, doubled
    // or out of place in either language fails.
    QCOMPARE(table.keys(AppLanguage::en), rowKeys);
    QCOMPARE(table.keys(AppLanguage::ru), rowKeys);

    // A key has at least two parts divided by dots, and capitals may appear only after the first
    // letter of a later part. "sub.notice.topUpRange" passes; "home" and "Home.connected" do not.
    static const QRegularExpression keyShape(QStringLiteral("^[a-z][a-z0-9]*(\\.[a-z][A-Za-z0-9]*)+$"));
    QMap<QString, int> perPrefix;
    for (const QString& key : rowKeys) {
      QVERIFY2(keyShape.match(key).hasMatch(), qPrintable(key));
      // Counts by the part before the first dot, so "sub.notice.topUpRange" adds to "sub".
      ++perPrefix[key.section(QLatin1Char('.'), 0, 0)];
      // The results can be dereferenced because both key lists were just found equal to rowKeys,
      // and a failed QCOMPARE would have left the test.
      const QString en = *table.find(AppLanguage::en, key);
      const QString ru = *table.find(AppLanguage::ru, key);
      for (const QString& text : {en, ru}) {
        QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key));
        QVERIFY2(text == text.trimmed(), qPrintable(key));
        QVERIFY2(!text.contains(QStringLiteral("...")), qPrintable(key + QStringLiteral(": three dots instead of …")));
        // The marker is filled in when a table is built, so it must not be left in a finished
        // text.
        QVERIFY2(!text.contains(QStringLiteral("{supportHandle}")), qPrintable(key));
      }
      // If one language lacked a placeholder, its users would not see the value passed for it.
      // Sets are compared because word order may differ.
      QVERIFY2(placeholdersOf(en) == placeholdersOf(ru), qPrintable(key + QStringLiteral(": placeholders differ")));
    }
    // The counts add up to 291: the 238 shipped rows and 53 from clientStringRows(). A new key has
    // to be counted under its prefix here.
    const QMap<QString, int> expectedPerPrefix{
        {"common", 5},
        {"legal", 3},
        {"login", 15 + 1 + 4},
        {"home", 28 + 1},
        {"server", 18},
        {"profile", 44 + 1},
        {"settings", 15 + 5},
        {"perapp", 1},
        {"sub", 33},
        {"bonus", 26},
        {"devices", 10},
        {"support", 16},
        {"account", 9},
        {"balance", 11},
        {"tray", 10 + 1 + 1 + 2 + 3},
        {"enginelog", 2 + 4},
        {"killswitch", 5 + 2 + 2 + 1},
        {"a11y", 11},
        {"vpn", 1},
    };
    QCOMPARE(perPrefix, expectedPerPrefix);
  }

  void supportHandleFromConfiguration() {
    // An empty string is contained in any text, so without this check the contains() tests for
    // Russian could pass while proving nothing.
    QVERIFY(!handle().isEmpty());
    QCOMPARE(AppStrings(AppLanguage::en)[QStringLiteral("support.intro")],
             QStringLiteral("Describe the problem and we will get back to you. Tickets are delivered to the Orvex "
                            "support team on Telegram (") +
                 handle() + QStringLiteral(")."));
    QCOMPARE(AppStrings(AppLanguage::en)[QStringLiteral("support.direct")],
             QStringLiteral("Or message ") + handle() + QStringLiteral(" directly"));
    QVERIFY(AppStrings(AppLanguage::ru)[QStringLiteral("support.intro")].contains(handle()));
    QVERIFY(AppStrings(AppLanguage::ru)[QStringLiteral("support.direct")].contains(handle()));

    // A table built with another handle shows that one: nothing in the rows names the handle itself.
    const AppStringTable other(appStringRows(), QStringLiteral("@someone_else"));
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::ru}) {
      for (const QString& key : other.keys(language)) {
        // The key comes from this table's own list for the same language, so find() has a text to
        // return.
        const QString text = *other.find(language, key);
        QVERIFY2(!text.contains(handle()), qPrintable(key));
      }
      QVERIFY(other.find(language, QStringLiteral("support.intro"))->contains(u"@someone_else"));
      QVERIFY(other.find(language, QStringLiteral("support.direct"))->contains(u"@someone_else"));
    }
  }
};

// Creates an application object without a GUI, which is enough for string tests. The generated
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAppStrings)
#include "tst_app_strings.moc"

/*
 * Checks the terms and the privacy policy in Russian and English: their titles and layout, the
 * match between translations, the filling in of support handle and web domain, and the map handed
 * to QML. The structure test looks at each finished document alone, and the translation test then
 * compares the two languages position by position. Another test builds documents with different
 * contact values to show that the configured ones are not written into the text. The QML test uses
 * the C++ documents as its reference.
 */
#include <QRegularExpression>
#include <QtTest>

#include "build_config.h"
#include "legal/legal_docs.h"

using namespace orvex;

// Both enums are used as test columns, which store their values in a QVariant.
Q_DECLARE_METATYPE(orvex::LegalDocKind)
Q_DECLARE_METATYPE(orvex::AppLanguage)

namespace {

// Takes the length from the view, which need not end in a zero.
QString configured(std::string_view value) {
  return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// A list item is known only by its first two characters, a bullet sign and a space; the documents
// carry no separate flag for it.
bool isBullet(const QString& paragraph) {
  return paragraph.startsWith(QStringLiteral("• "));
}

// Gathers the headings as well as the paragraphs in reading order, so a search over the result
// also covers titles and the subtitle.
QStringList allTexts(const LegalDoc& doc) {
  QStringList texts{doc.title, doc.subtitle};
  for (const LegalSection& section : doc.sections) texts << section.title << section.paragraphs;
  return texts;
}

}  // namespace

class TestLegalDocs : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The section titles are listed in order and compared by index. Rewording a title, changing a
  // subtitle or moving a section therefore needs the same change here.
  void structure_data() {
    QTest::addColumn<LegalDocKind>("kind");
    QTest::addColumn<AppLanguage>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QStringList>("sectionTitles");

    QTest::newRow("terms ru")
        << LegalDocKind::terms << AppLanguage::ru
        << "Публичная оферта об оказании услуг доступа к VPN-сервису «Orvex Proxy»"
        << "Редакция от 24.09.2026 · Настоящий документ является публичной офертой в смысле ст. 435 и 437 Гражданского "
           "кодекса Российской Федерации."
        << QStringList{"1. Стороны и акцепт оферты",
                       "2. Описание услуги",
                       "3. Тарифы, баланс и оплата",
                       "4. Возврат средств",
                       "5. Правила допустимого использования",
                       "6. Политика отсутствия журналов (no-logs)",
                       "7. Возрастное ограничение",
                       "8. Ограничение ответственности. Форс-мажор",
                       "9. Изменение условий Оферты",
                       "10. Применимое право и разрешение споров",
                       "11. Контакты и поддержка"};
    QTest::newRow("terms en") << LegalDocKind::terms << AppLanguage::en
                              << "Terms of Service / Public Offer Agreement — Orvex Proxy"
                              << "Reference translation — the Russian text above prevails. Version dated 24.09.2026."
                              << QStringList{"1. Parties and acceptance",
                                             "2. Service description",
                                             "3. Plans, balance and payments",
                                             "4. Refunds",
                                             "5. Acceptable use",
                                             "6. No-logs statement",
                                             "7. Age restriction",
                                             "8. Limitation of liability. Force majeure",
                                             "9. Amendments",
                                             "10. Governing law and disputes",
                                             "11. Contacts and support"};
    QTest::newRow("privacy ru")
        << LegalDocKind::privacy << AppLanguage::ru << "Политика обработки персональных данных"
        << "Редакция от 24.09.2026 · Составлена в соответствии с Федеральным законом от 27.07.2006 № 152-ФЗ «О "
           "персональных данных»."
        << QStringList{"1. Оператор персональных данных",
                       "2. Состав обрабатываемых данных",
                       "3. Цели обработки",
                       "4. Правовые основания обработки",
                       "5. Место хранения, порядок обработки и третьи лица",
                       "6. Сроки хранения",
                       "7. Права субъекта персональных данных",
                       "8. Файлы cookie и локальное хранилище",
                       "9. Отсутствие продажи данных",
                       "10. Меры защиты данных",
                       "11. Изменение Политики и контакты"};
    QTest::newRow("privacy en") << LegalDocKind::privacy << AppLanguage::en
                                << "Privacy Policy / Personal Data Processing Policy — Orvex Proxy"
                                << "Reference translation — the Russian text prevails. Version dated 24.09.2026."
                                << QStringList{"1. Data operator",
                                               "2. Data we process",
                                               "3. Purposes of processing",
                                               "4. Legal basis",
                                               "5. Storage location, processing and third parties",
                                               "6. Retention",
                                               "7. Your rights",
                                               "8. Cookies and local storage",
                                               "9. No sale of data",
                                               "10. Security measures",
                                               "11. Policy changes and contacts"};
  }

  void structure() {
    QFETCH(LegalDocKind, kind);
    QFETCH(AppLanguage, language);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QStringList, sectionTitles);

    const LegalDoc& doc = legalDoc(kind, language);
    QCOMPARE(doc.title, title);
    QCOMPARE(doc.subtitle, subtitle);
    // Checked before the loop because sectionTitles is read by the same index and its rows hold
    // eleven titles each.
    QCOMPARE(doc.sections.size(), 11);

    // Both kinds of paragraph are counted over the whole document, so that a text which lost its
    // lists, or its prose, is noticed after the loop.
    int bullets = 0;
    int running = 0;
    for (int i = 0; i < doc.sections.size(); ++i) {
      const LegalSection& section = doc.sections.at(i);
      QCOMPARE(section.title, sectionTitles.at(i));
      // The number belongs to the title text and has to agree with the position: index 9 must
      // start with "10. ".
      QVERIFY(section.title.startsWith(QString::number(i + 1) + QStringLiteral(". ")));
      QVERIFY2(!section.paragraphs.isEmpty(), qPrintable(section.title));
      for (const QString& paragraph : section.paragraphs) {
        QVERIFY2(!paragraph.trimmed().isEmpty(), qPrintable(section.title));
        QVERIFY2(paragraph == paragraph.trimmed(), qPrintable(paragraph));
        // A bullet is "• " followed by text; a bare "•" would show as running text.
        QVERIFY2(!paragraph.startsWith(QStringLiteral("•")) || (isBullet(paragraph) && paragraph.size() > 2),
                 qPrintable(paragraph));
        // Two spaces in a row usually come from joining pieces of a long literal, where each piece
        // brings its own space.
        QVERIFY2(!paragraph.contains(QStringLiteral("  ")), qPrintable(paragraph));
        isBullet(paragraph) ? ++bullets : ++running;
      }
    }
    QVERIFY(bullets > 0);
    // Eleven is one for each section on average. The count is for the document, so a section made
    // only of list items is still allowed.
    QVERIFY(running >= 11);

    // No marker is left unfilled; the configured handle names support where support is the subject.
    static const QRegularExpression marker(QStringLiteral("\\{[A-Za-z0-9]*\\}"));
    // The pattern also matches {} and {0}, so an empty or numbered marker is caught as well as a
    // named one.
    for (const QString& text : allTexts(doc)) QVERIFY2(!marker.match(text).hasMatch(), qPrintable(text));
    const QString handle = configured(build::kSupportHandle);
    // The handle has to appear in the last section, the one with the contacts, while the domain
    // may stand anywhere in the document. Joining with a line break keeps a match from running
    // across two paragraphs.
    QVERIFY(doc.sections.last().paragraphs.join(u'\n').contains(handle));
    QVERIFY(allTexts(doc).join(u'\n').contains(legalWebSiteDomain()));
  }

  // The English documents are translations of the Russian ones: the same shape, section by
  // section, with list items in the same places.
  void translationsFollowTheRussianText_data() {
    QTest::addColumn<LegalDocKind>("kind");
    QTest::newRow("terms") << LegalDocKind::terms;
    QTest::newRow("privacy") << LegalDocKind::privacy;
  }

  // Reads both languages of one document side by side. Wording cannot be compared, so the test
  // relies on what must agree: the number of sections and paragraphs, the places of list items,
  // and the paragraphs that name the handle or the domain.
  void translationsFollowTheRussianText() {
    QFETCH(LegalDocKind, kind);
    const LegalDoc& ru = legalDoc(kind, AppLanguage::ru);
    const LegalDoc& en = legalDoc(kind, AppLanguage::en);
    QCOMPARE(en.sections.size(), ru.sections.size());
    for (int i = 0; i < ru.sections.size(); ++i) {
      const QStringList& ruParagraphs = ru.sections.at(i).paragraphs;
      const QStringList& enParagraphs = en.sections.at(i).paragraphs;
      // Equal sizes are required first, because the loop below reads both lists with one index.
      QCOMPARE(enParagraphs.size(), ruParagraphs.size());
      for (int p = 0; p < ruParagraphs.size(); ++p) {
        // Compares two yes-or-no answers: a list item facing running text fails, whichever
        // language has it.
        QCOMPARE(isBullet(enParagraphs.at(p)), isBullet(ruParagraphs.at(p)));
        const QString handle = configured(build::kSupportHandle);
        // Passes when both paragraphs name the handle or neither does, so contact details cannot
        // be dropped or moved in one language only.
        QCOMPARE(enParagraphs.at(p).contains(handle), ruParagraphs.at(p).contains(handle));
        QCOMPARE(enParagraphs.at(p).contains(legalWebSiteDomain()), ruParagraphs.at(p).contains(legalWebSiteDomain()));
      }
    }
  }

  void handleAndDomainComeFromConfiguration() {
    const QString handle = configured(build::kSupportHandle);
    const QString domain = legalWebSiteDomain();
    // With an empty handle or domain, the contains() checks in the other tests would succeed on
    // any text.
    QVERIFY(!handle.isEmpty());
    QVERIFY(!domain.isEmpty());
    // The domain is shown as a bare name without a scheme, but it still has to be part of the
    // configured address.
    QVERIFY(!domain.contains(QStringLiteral("://")));
    QVERIFY(configured(build::kWebSite).contains(domain));

    for (const LegalDocKind kind : {LegalDocKind::terms, LegalDocKind::privacy}) {
      for (const AppLanguage language : {AppLanguage::ru, AppLanguage::en}) {
        // Builds a new document from the given contact values instead of taking the one from
        // legalDoc(). A handle or domain typed straight into the text would survive the change and
        // be found below.
        const LegalDoc other =
            makeLegalDoc(kind, language, QStringLiteral("@other_support"), QStringLiteral("other.example"));
        const QString text = allTexts(other).join(u'\n');
        QVERIFY(!text.contains(handle));
        QVERIFY(!text.contains(domain));
        QVERIFY(text.contains(QStringLiteral("@other_support")));
        QVERIFY(text.contains(QStringLiteral("other.example")));
        // The contact values may change the words but not the number of sections.
        QCOMPARE(other.sections.size(), legalDoc(kind, language).sections.size());
      }
    }
  }

  // QML passes the kind and the language as plain strings, so the rows cover how they are mapped
  // to the enums: "de" ends in English, while an unknown kind has no fallback.
  void qmlView_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("known");
    QTest::addColumn<LegalDocKind>("expectedKind");
    QTest::addColumn<AppLanguage>("expectedLanguage");
    QTest::newRow("terms ru") << "terms"
                              << "ru" << true << LegalDocKind::terms << AppLanguage::ru;
    QTest::newRow("privacy en") << "privacy"
                                << "en" << true << LegalDocKind::privacy << AppLanguage::en;
    QTest::newRow("other language is English") << "privacy"
                                               << "de" << true << LegalDocKind::privacy << AppLanguage::en;
    // Each column needs a value, so this row fills in an expected kind and language too; the test
    // returns before using them.
    QTest::newRow("unknown kind") << "cookies"
                                  << "ru" << false << LegalDocKind::terms << AppLanguage::ru;
  }

  void qmlView() {
    QFETCH(QString, kind);
    QFETCH(QString, code);
    QFETCH(bool, known);
    QFETCH(LegalDocKind, expectedKind);
    QFETCH(AppLanguage, expectedLanguage);

    const QVariantMap view = LegalDocsBridge().document(kind, code);
    // An unknown kind gives an empty map, which leaves nothing to compare with a document.
    if (!known) {
      QVERIFY(view.isEmpty());
      return;
    }
    const LegalDoc& doc = legalDoc(expectedKind, expectedLanguage);
    QCOMPARE(view.value(QStringLiteral("title")).toString(), doc.title);
    QCOMPARE(view.value(QStringLiteral("subtitle")).toString(), doc.subtitle);
    // Sections arrive as a list of maps, each with a title and its paragraphs. The key names are
    // what QML code reads, so renaming one breaks the screens as well as this test.
    const QVariantList sections = view.value(QStringLiteral("sections")).toList();
    // The loop runs over the QML list and indexes the document with the same number, so the sizes
    // must agree first.
    QCOMPARE(sections.size(), doc.sections.size());
    for (int i = 0; i < sections.size(); ++i) {
      const QVariantMap section = sections.at(i).toMap();
      QCOMPARE(section.value(QStringLiteral("title")).toString(), doc.sections.at(i).title);
      QCOMPARE(section.value(QStringLiteral("paragraphs")).toStringList(), doc.sections.at(i).paragraphs);
    }
  }
};

// The documents and the bridge are used here without a QML engine or a window, so no GUI
// application is needed.
QTEST_GUILESS_MAIN(TestLegalDocs)
#include "tst_legal_docs.moc"

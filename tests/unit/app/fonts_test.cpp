#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QRegularExpression>
#include <QResource>
#include <QTest>
#include <QTextLayout>

#include "ui/font_loader.h"

Q_DECLARE_METATYPE(QList<QStringList>)

namespace {

// The text as it is laid out: for each face that draws some of it, the characters it draws
// (spaces left out: any face may draw them).
QMap<QString, QString> facesOf(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QMap<QString, QString> faces;
  for (int i = 0; i < text.size(); ++i) {
    if (text.at(i).isSpace()) continue;
    for (const QGlyphRun& run : layout.glyphRuns(i, 1)) faces[run.rawFont().familyName()] += text.at(i);
  }
  return faces;
}

// Every literal a QML file gives an icon: `name:` of an Icon, `icon:` of a row or button,
// including both sides of a choice ("a" : "b").
QStringList iconNamesInTheScreens() {
  QStringList names;
  static const QRegularExpression property(QStringLiteral(R"re((?:^|[\s{;])(?:name|icon)\s*:\s*([^\n]*))re"));
  static const QRegularExpression literal(QStringLiteral(R"re("([a-z][a-z0-9_]*)")re"));
  QDirIterator it(QStringLiteral(ORVEX_SOURCE_DIR "/ui"), {QStringLiteral("*.qml")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString source = QString::fromUtf8(file.readAll());
    for (auto m = property.globalMatch(source); m.hasNext();) {
      // The value alone: up to the next property on the line, and no translated text.
      static const QRegularExpression end(QStringLiteral("[;,}]|Tr\\."));
      const QString value = m.next().captured(1).section(end, 0, 0);
      for (auto l = literal.globalMatch(value); l.hasNext();) names.append(l.next().captured(1));
    }
  }
  names.removeDuplicates();
  names.sort();
  return names;
}

}  // namespace

// The faces the theme's text is drawn in: the shipped ones, whatever the language.
class FontsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { QVERIFY(!orvex::loadAppFonts().isEmpty()); }

  // A second call registers nothing: the slot a probe font frees is the one the next font takes.
  void registeredOnce() {
    const QByteArray probe = QResource(QStringLiteral(":/assets/fonts/Rajdhani_700Bold.ttf")).uncompressedData();
    QVERIFY(!probe.isEmpty());
    const int before = QFontDatabase::addApplicationFontFromData(probe);
    QVERIFY(before >= 0);
    QVERIFY(QFontDatabase::removeApplicationFont(before));
    orvex::loadAppFonts();
    const int after = QFontDatabase::addApplicationFontFromData(probe);
    QVERIFY(QFontDatabase::removeApplicationFont(after));
    QCOMPARE(after, before);
    const QStringList families = QFontDatabase::families();
    for (const char* family : {"Inter", "Rajdhani", "Instrument Serif", "Material Icons", "Exo 2", "PT Serif"})
      QVERIFY2(families.contains(QLatin1String(family)), family);
  }

  void russianTextStaysInTheThemesFaces_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("runs");
    QTest::newRow("heading: Cyrillic beside the Latin name")
        << "Rajdhani" << int(QFont::Bold) << false << QStringLiteral("Добро пожаловать в OrvexProxy")
        << QList<QStringList>{{"Exo 2", "Добро пожаловать в"}, {"Rajdhani", "OrvexProxy"}};
    QTest::newRow("button label") << "Rajdhani" << int(QFont::Bold) << false << QStringLiteral("ПОДКЛЮЧИТЬ")
                                  << QList<QStringList>{{"Exo 2", "ПОДКЛЮЧИТЬ"}};
    QTest::newRow("price: digits stay, the rouble sign falls back")
        << "Rajdhani" << int(QFont::DemiBold) << false << QStringLiteral("150 ₽")
        << QList<QStringList>{{"Exo 2", "₽"}, {"Rajdhani", "150"}};
    QTest::newRow("medium weight") << "Rajdhani" << int(QFont::Medium) << false << QStringLiteral("Ёж")
                                   << QList<QStringList>{{"Exo 2", "Ёж"}};
    QTest::newRow("English stays Rajdhani") << "Rajdhani" << int(QFont::Bold) << false << QStringLiteral("CONNECTED")
                                            << QList<QStringList>{{"Rajdhani", "CONNECTED"}};
    QTest::newRow("serif caption") << "Instrument Serif" << int(QFont::Normal) << true
                                   << QStringLiteral("в месяц за 150 ₽")
                                   << QList<QStringList>{{"Instrument Serif", "150"},
                                                         {"PT Serif", "в месяц за ₽"}};
    QTest::newRow("serif stays for Latin")
        << "Instrument Serif" << int(QFont::Normal) << true << QStringLiteral("Premium")
        << QList<QStringList>{{"Instrument Serif", "Premium"}};
    QTest::newRow("running text has its own Cyrillic")
        << "Inter" << int(QFont::Normal) << false << QStringLiteral("Не подключено ₽")
        << QList<QStringList>{{"Inter", "Не подключено ₽"}};
  }
  void russianTextStaysInTheThemesFaces() {
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(bool, italic);
    QFETCH(QString, text);
    QFETCH(QList<QStringList>, runs);
    QFont font(family);
    font.setPixelSize(24);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    QMap<QString, QString> expected;
    for (const QStringList& run : runs) expected[run[0]] += QString(run[1]).remove(QLatin1Char(' '));
    const QMap<QString, QString> byFace = facesOf(font, text);
    QCOMPARE(byFace, expected);
  }

  // The icon font is cut down to the icons the code names; one the screens name but the cut
  // left out would show its name in letters.
  void everyIconTheScreensNameIsOneGlyph() {
    const QStringList names = iconNamesInTheScreens();
    QVERIFY2(names.size() > 40, qPrintable(names.join(' ')));
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(24);
    QStringList spelled;
    for (const QString& name : names) {
      QTextLayout layout(name, font);
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      int glyphs = 0;
      for (const QGlyphRun& run : layout.glyphRuns()) glyphs += run.glyphIndexes().size();
      if (glyphs != 1) spelled.append(name);
    }
    QVERIFY2(spelled.isEmpty(), qPrintable(QStringLiteral("drawn as letters: ") + spelled.join(QStringLiteral(", "))));
  }
};

QTEST_MAIN(FontsTest)
#include "fonts_test.moc"

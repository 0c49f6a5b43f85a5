/*
 * Checks that a privileged client start drops the arguments, variables and library paths through
 * which Qt would load foreign plugins, while harmless ones survive. The first three tests call the
 * filtering functions directly with prepared input. The last one runs the real client as root with
 * a marker plugin offered through both environment and command line. That plugin appends to a file
 * when it is constructed, so the file's absence after the run is the evidence, and it counts only
 * because the same plugin is first shown to load in the test process.
 */
#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <vector>

#include "platform/privileged_start.h"

using namespace orvex;

namespace {

// A file that can't be opened reads as empty, so callers can't tell a missing file from an empty
// one.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestPrivilegedStart : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void codeLoadingArgumentsGo_data() {
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("none") << QStringList{"OrvexProxy"} << QStringList{"OrvexProxy"};
    // An option and the separate value after it go together: four arguments become two.
    QTest::newRow("plugin folder with its value")
        << QStringList{"OrvexProxy", "-platformpluginpath", "C:\\Users\\ann\\evil", "--help"}
        << QStringList{"OrvexProxy", "--help"};
    // Both dash forms are matched. -platform picks a platform without naming a folder, so it stays
    // with its value.
    QTest::newRow("generic plugin, double dash")
        << QStringList{"OrvexProxy", "--plugin", "evil", "-platform", "offscreen"}
        << QStringList{"OrvexProxy", "-platform", "offscreen"};
    // With the value attached, just that one argument goes; the one after it must not be taken for
    // the value.
    QTest::newRow("value after an equals sign")
        << QStringList{"OrvexProxy", "-plugin=evil", "-platformpluginpath=/tmp/x", "--disable-kill-switch"}
        << QStringList{"OrvexProxy", "--disable-kill-switch"};
    // There is no value to skip here, so the filter must stop at the end of the array.
    QTest::newRow("option last, without its value")
        << QStringList{"OrvexProxy", "-plugin"} << QStringList{"OrvexProxy"};
    // The whole option name has to match: -pluginsfolder begins with -plugin and still stays.
    QTest::newRow("names that only start alike stay")
        << QStringList{"OrvexProxy", "-pluginsfolder", "-platform", "windows:fontengine=freetype"}
        << QStringList{"OrvexProxy", "-pluginsfolder", "-platform", "windows:fontengine=freetype"};
    // The second -plugin is consumed as the value of the first, so x is an ordinary argument and
    // stays.
    QTest::newRow("a value that looks like the option is taken as a value")
        << QStringList{"OrvexProxy", "-plugin", "-plugin", "x"} << QStringList{"OrvexProxy", "x"};
  }

  void codeLoadingArgumentsGo() {
    QFETCH(QStringList, given);
    QFETCH(QStringList, kept);
    // Owns the bytes that argv points into, so it is filled completely first and has to outlive
    // every use of argv.
    std::vector<QByteArray> storage;
    for (const QString& argument : given) storage.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& argument : storage) argv.push_back(argument.data());
    // Ends the array as main() receives it; the count passed on leaves this null out.
    argv.push_back(nullptr);
    // Filters the array in place and returns the new count.
    const int argc = privileged::withoutCodeLoadingArguments(int(given.size()), argv.data());
    QStringList result;
    for (int i = 0; i < argc; ++i) result.append(QString::fromUtf8(argv[size_t(i)]));
    QCOMPARE(result, kept);
    // The null has to move up with the shortened list: when four arguments become two, argv[2]
    // must be null.
    QCOMPARE(argv[size_t(argc)], nullptr);
  }

  void variablesThatLoadNoCodeStay() {
    const QStringList& dropped = privileged::codeLoadingVariables();
    for (const char* name : {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_GENERIC_PLUGINS",
                             "QML_IMPORT_PATH", "QML2_IMPORT_PATH"})
      QVERIFY2(dropped.contains(QLatin1String(name)), name);
    // Names are compared whole: QT_QPA_PLATFORM stays although the dropped
    // QT_QPA_PLATFORM_PLUGIN_PATH begins with it.
    for (const char* name : {"QT_QPA_PLATFORM", "QSG_RHI_BACKEND", "QT_SCALE_FACTOR", "QT_LOGGING_RULES"})
      QVERIFY2(!dropped.contains(QLatin1String(name)), name);
  }

  void libraryPathsAreTheClientsOwn() {
    // The plugin folder comes before the application folder. When both are the same folder, as
    // below with a trailing slash on one, a single entry is left.
    QCOMPARE(privileged::confinedLibraryPaths(QStringLiteral("C:/Program Files/OrvexProxy"),
                                              QStringLiteral("C:/Program Files/OrvexProxy/plugins")),
             (QStringList{"C:/Program Files/OrvexProxy/plugins", "C:/Program Files/OrvexProxy"}));
    QCOMPARE(privileged::confinedLibraryPaths(QStringLiteral("/opt/orvex/"), QStringLiteral("/opt/orvex")),
             QStringList{"/opt/orvex"});
  }

  // The finding as it was run: a plugin of the user's on QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS
  // (and the same through -platformpluginpath / -plugin) ran inside the root client.
  void rootClientLoadsNoPluginFromTheEnvironment() {
    if (::geteuid() != 0) QSKIP("the privileged start needs this test to run as root");
    QTemporaryDir home;
    // Qt looks for generic plugins in a subfolder named generic, which is why QT_PLUGIN_PATH below
    // names the parent folder, plug.
    const QString generic = home.filePath(QStringLiteral("plug/generic"));
    QVERIFY(QDir().mkpath(generic));
    const QString plugin = QDir(generic).filePath(QStringLiteral("liborvexmarker.so"));
    QVERIFY(QFile::copy(QStringLiteral(ORVEX_MARKER_PLUGIN), plugin));
    const QString marker = home.filePath(QStringLiteral("marker"));
    qputenv("ORVEX_MARKER_FILE", QFile::encodeName(marker));

    // The plugin is one Qt loads: here, where nothing drops it, it marks.
    {
      QPluginLoader loader(plugin);
      QVERIFY2(loader.instance(), qPrintable(loader.errorString()));
      QCOMPARE(readAll(marker), QByteArray("constructed\n"));
      loader.unload();
      // Removed so that a marker found later can only come from the client.
      QVERIFY(QFile::remove(marker));
    }

    const QString runtime = home.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    // A runtime directory is expected to be accessible to its owner alone.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVEX_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), home.filePath(QStringLiteral("plug")));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("orvexmarker"));
    env.insert(QStringLiteral("ORVEX_MARKER_FILE"), marker);
    QProcess client;
    client.setProcessEnvironment(env);
    // Both streams are merged, so the search for the first-frame message works whichever one
    // carries it.
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral(ORVEX_CLIENT_EXECUTABLE),
                 {QStringLiteral("-plugin"), QStringLiteral("orvexmarker"), QStringLiteral("-platformpluginpath"),
                  home.filePath(QStringLiteral("plug/generic"))});
    QVERIFY2(client.waitForStarted(10000), qPrintable(client.errorString()));
    if (!client.waitForFinished(60000)) {
      // Killed and waited for, so that the QProcess isn't destroyed with its child still running.
      client.kill();
      client.waitForFinished(5000);
      QFAIL("the client did not draw a first frame within 60 s");
    }
    // Checked before the marker, because a client that failed early would leave no marker either.
    const QByteArray output = client.readAll();
    // It really started: Qt's application object and the window came up.
    QVERIFY2(output.contains("first frame after"), output.constData());
    QVERIFY2(!QFile::exists(marker), (QByteArray("the root client loaded the plugin: ") + readAll(marker)).constData());
  }
};

QTEST_GUILESS_MAIN(TestPrivilegedStart)
#include "tst_privileged_start.moc"

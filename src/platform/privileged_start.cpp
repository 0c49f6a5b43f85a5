/*
 * Strips the inputs through which whoever starts a privileged process could name folders for Qt to
 * load code from. It works in two steps around the creation of the application object: first the
 * environment and argv, then the library paths. Both steps leave an unprivileged process as it
 * was.
 */
#include "platform/privileged_start.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

#include <cstdlib>
#include <cstring>

namespace orvex::privileged {

const QStringList& codeLoadingVariables() {
  static const QStringList names{
      QStringLiteral("QT_PLUGIN_PATH"),         QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"),
      QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("QML_IMPORT_PATH"),
      QStringLiteral("QML2_IMPORT_PATH"),       QStringLiteral("QT_QUICK_CONTROLS_STYLE_PATH"),
  };
  return names;
}

bool isCodeLoadingOption(const char* argument, bool* takesValue) {
  if (!argument || argument[0] != '-') return false;
  const char* name = argument + 1;
  if (*name == '-') ++name;
  for (const char* option : {"platformpluginpath", "plugin"}) {
    // The name must end right after the option or go on with "=", so "-plugins" is not taken for
    // "-plugin". For "--plugin=x" takesValue becomes false, as the value is in the same argument.
    const size_t length = std::strlen(option);
    if (std::strncmp(name, option, length) != 0) continue;
    if (name[length] == '\0') {
      if (takesValue) *takesValue = true;
      return true;
    }
    if (name[length] == '=') {
      if (takesValue) *takesValue = false;
      return true;
    }
  }
  return false;
}

// From {"app", "-plugin", "x", "-v"} this leaves {"app", "-v"} and returns 2; the two slots left
// over become null. The program name is kept unexamined.
int withoutCodeLoadingArguments(int argc, char** argv) {
  if (argc <= 0 || !argv) return argc;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    bool takesValue = false;
    if (isCodeLoadingOption(argv[i], &takesValue)) {
      if (takesValue && i + 1 < argc) ++i;
      continue;
    }
    argv[kept++] = argv[i];
  }
  for (int i = kept; i < argc; ++i) argv[i] = nullptr;
  return kept;
}

int dropCodeLoadingInputs(int argc, char** argv) {
  if (!processIsPrivileged()) return argc;
  for (const QString& name : codeLoadingVariables()) qunsetenv(name.toLatin1().constData());
  return withoutCodeLoadingArguments(argc, argv);
}

QStringList confinedLibraryPaths(const QString& applicationDirectory, const QString& qtPluginsDirectory) {
  QStringList paths;
  for (const QString& path : {qtPluginsDirectory, applicationDirectory}) {
    const QString clean = QDir::cleanPath(path);
    // Comparing cleaned paths lists a folder once even when one spelling ends in a slash.
    if (!path.isEmpty() && !paths.contains(clean)) paths.append(clean);
  }
  return paths;
}

void confineLibraryPaths() {
  if (!processIsPrivileged()) return;
  QCoreApplication::setLibraryPaths(
      confinedLibraryPaths(QCoreApplication::applicationDirPath(), QLibraryInfo::path(QLibraryInfo::PluginsPath)));
}

}  // namespace orvex::privileged

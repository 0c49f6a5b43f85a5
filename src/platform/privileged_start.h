#pragma once

#include <QString>
#include <QStringList>

namespace orvex::privileged {

// True when this process holds rights that the user's other programs do not: elevated on Windows;
// root, or started set-id or with file capabilities (AT_SECURE), on Linux.
bool processIsPrivileged();
// True for an administrator acting as one: elevated on Windows, root on Linux (a capability or a
// set-id start does not count). What an explicit --force asks for.
bool processIsAdministrator();

// Environment variables that make Qt load code (plugins, QML modules) from a folder they name.
// Variables that only choose among what is installed (QT_QPA_PLATFORM, QSG_RHI_BACKEND) stay.
const QStringList& codeLoadingVariables();

// Arguments that Qt reads as folders or plugins to load: the option, and the value after it
// (Qt takes "-option value"; "--option" and "-option=value" are read the same way here).
bool isCodeLoadingOption(const char* argument, bool* takesValue);

// Removes those arguments from argv in place and returns the new argc. argv[argc] stays null.
int withoutCodeLoadingArguments(int argc, char** argv);

// Called first in main(), before any application object exists: in a privileged process, drops
// the variables and arguments above. Returns the new argc (the same one when nothing is dropped).
int dropCodeLoadingInputs(int argc, char** argv);

// Called once the application object exists: in a privileged process, plugins are looked for in
// the application's own folder and in Qt's installed plugin folder only.
void confineLibraryPaths();

// The folders confineLibraryPaths keeps, given the application's folder and Qt's plugin folder.
QStringList confinedLibraryPaths(const QString& applicationDirectory, const QString& qtPluginsDirectory);

}  // namespace orvex::privileged

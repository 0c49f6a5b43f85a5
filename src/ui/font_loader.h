#pragma once

#include <QStringList>

namespace orvex {

// Registers the fonts shipped in the resources (qrc:/assets/fonts) with the application, so the
// theme's families never fall back to whatever the system has. Call once after the
// QGuiApplication exists and before QML loads. Returns the families registered.
QStringList loadAppFonts();

}  // namespace orvex

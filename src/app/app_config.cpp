/*
 * Takes the version and build number from the running Qt application and formats them for display.
 * The application object must exist with both values set before loadVersionInfo runs, or the
 * defaults stay.
 */
#include "app/app_config.h"

#include <QCoreApplication>
#include <QVariant>

namespace orvex {

void AppConfig::loadVersionInfo() {
  auto* app = QCoreApplication::instance();
  if (!app) return;
  const QString reportedVersion = QCoreApplication::applicationVersion();
  if (!reportedVersion.trimmed().isEmpty()) version = reportedVersion;
  const QString reportedBuild = app->property(kBuildNumberProperty).toString();
  if (!reportedBuild.trimmed().isEmpty()) buildNumber = reportedBuild;
}

QString AppConfig::versionLine() {
  return QStringLiteral("OrvexProxy") + QStringLiteral(" · v") + version + QStringLiteral(" (") + buildNumber +
         QStringLiteral(")");
}

}  // namespace orvex

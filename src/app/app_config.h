#pragma once

#include <QString>

namespace orvex {

// The build's version information, replaced at start by what the running application reports.
struct AppConfig {
  static inline QString version = QStringLiteral("1.0.0");
  static inline QString buildNumber = QStringLiteral("?");

  // Reads the application's version and build number; blank values leave the texts as they are.
  static void loadVersionInfo();
  // "OrvexProxy · v1.0.0 (?)"
  static QString versionLine();
};

// Name of the application property that carries the build number (set by the entry point).
inline constexpr const char* kBuildNumberProperty = "orvexBuildNumber";

}  // namespace orvex

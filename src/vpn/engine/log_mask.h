#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace orvex::singbox {

// Masks a line sing-box printed before the client keeps it anywhere (the log tail, an error
// message, the engine log page and so the clipboard, the client's own log): the secrets of the
// configuration the client wrote, and where connections go (connection lines, DNS queries and
// answers, sniffed domains, addresses in errors). The rest of the line stays as it was, so that
// an error still says what went wrong.
class LogMask {
 public:
  static inline const QString kHidden = QStringLiteral("[hidden]");

  LogMask() = default;
  // Every text held under a secret's name anywhere in `config` (passwords, UUIDs, keys...).
  explicit LogMask(const nlohmann::ordered_json& config);
  // The same from the configuration's text; text that is not JSON gives a mask of destinations only.
  static LogMask forConfigText(const std::string& configText);

  QString apply(const QString& line) const;
  // The secrets found, longest first.
  const QStringList& secrets() const { return _secrets; }

 private:
  QStringList _secrets;
  // All of them in one pattern, so that a line is searched once however many forms they take.
  QRegularExpression _secretPattern;
};

}  // namespace orvex::singbox

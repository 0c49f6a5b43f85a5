#include "vpn/engine/log_mask.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "core/bounded_json.h"

namespace orvex::singbox {

using nlohmann::ordered_json;

namespace {

// The members of sing-box's options that hold credentials or keys, in every protocol it speaks.
const std::set<std::string>& secretKeys() {
  static const std::set<std::string> keys = {
      "password", "uuid",  "private_key", "pre_shared_key", "private_key_passphrase", "psk",
      "auth",     "auth_str", "secret",    "token",          "short_id",               "public_key",
      "peer_public_key", "obfs", "access_token", "key_passphrase"};
  return keys;
}

void addSecret(QStringList& secrets, const std::string& value) {
  const QString text = QString::fromStdString(value);
  if (text.trimmed().isEmpty()) return;
  secrets.append(text);
  // Quoted inside an error, the text may carry JSON escapes.
  const std::string escaped = ordered_json(value).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  const QString escapedText = QString::fromStdString(escaped.substr(1, escaped.size() - 2));
  if (escapedText != text) secrets.append(escapedText);
}

void collect(const ordered_json& node, QStringList& secrets, int depth) {
  if (depth > 64) return;
  if (node.is_object()) {
    for (const auto& [key, value] : node.items()) {
      if (secretKeys().count(key)) {
        if (value.is_string()) addSecret(secrets, value.get<std::string>());
        if (value.is_array())
          for (const auto& item : value)
            if (item.is_string()) addSecret(secrets, item.get<std::string>());
      }
      collect(value, secrets, depth + 1);
    }
  } else if (node.is_array()) {
    for (const auto& item : node) collect(item, secrets, depth + 1);
  }
}

// A host as sing-box prints one: an IPv6 address in brackets, a bare IPv6 address, or a name or
// IPv4 address; then an optional port, which is kept.
const QString kHost = QStringLiteral(R"((\[[^\]\s]*\]|[0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{0,4}){2,7}(?:%\w+)?|[^\s:,\[\]]+))");

// Words after which sing-box (or Go's resolver in its errors) names a destination.
const QList<QRegularExpression>& hostRules() {
  static const QList<QRegularExpression> rules = {
      // inbound/outbound (packet, DNS) connection from/to; "open connection to X using ...";
      // "process connection from X: ..."
      QRegularExpression(QStringLiteral(R"((connection (?:from|to) ))") + kHost),
      // dns: "lookup domain X", "lookup succeed for X: ...", "lookup failed for X: ..."; Go: "lookup X on Y"
      QRegularExpression(QStringLiteral(R"((\blookup (?:domain |succeed for |failed for )?))") + kHost),
      // router: "sniffed protocol: tls, domain: X"
      QRegularExpression(QStringLiteral(R"((\bdomain: ))") + kHost),
  };
  return rules;
}

// A name with at least one dot (a query's name ends with one), or an IPv4 address.
const QRegularExpression& domainLike() {
  static const QRegularExpression pattern(
      QStringLiteral(R"((?<![\w.\-/\[])(?:[\w\-]+\.)+(?:[\w\-]+\b)?)"), QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

const QRegularExpression& ipv4() {
  static const QRegularExpression pattern(QStringLiteral(R"((?<![\w.])\d{1,3}(?:\.\d{1,3}){3}(?![\w]|\.\d))"));
  return pattern;
}

const QRegularExpression& ipv6Candidate() {
  static const QRegularExpression pattern(
      QStringLiteral(R"(\[?([0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f.]{0,15}){2,7}(?:%\w+)?)\]?)"));
  return pattern;
}

// "LEVEL[0012] [1234567 0ms] subsystem: message": where the message starts and what the subsystem is.
const QRegularExpression& lineShape() {
  static const QRegularExpression pattern(
      QStringLiteral(R"(^(?:[A-Z]+\[\d+\]\s+)?(?:\[\d+(?:\s+[^\]]*)?\]\s+)?([\w\-]+(?:/[\w\-]+)?(?:\[[^\]]*\])?): )"));
  return pattern;
}

bool isSecretWordBoundary(const QString& line, qsizetype at) {
  if (at < 0 || at >= line.size()) return true;
  const QChar c = line.at(at);
  return !c.isLetterOrNumber();
}

// Replaces every `secret` in `line`; a short one only where it stands as a word of its own, so
// that a one-letter password does not eat the line.
void maskSecret(QString& line, const QString& secret) {
  const bool wholeWordOnly = secret.size() < 4;
  qsizetype from = 0;
  while (true) {
    const qsizetype at = line.indexOf(secret, from, Qt::CaseInsensitive);
    if (at < 0) return;
    if (wholeWordOnly && !(isSecretWordBoundary(line, at - 1) && isSecretWordBoundary(line, at + secret.size()))) {
      from = at + 1;
      continue;
    }
    line.replace(at, secret.size(), LogMask::kHidden);
    from = at + LogMask::kHidden.size();
  }
}

QString maskHosts(const QString& line, const QRegularExpression& rule) {
  QString out;
  qsizetype last = 0;
  auto it = rule.globalMatch(line);
  while (it.hasNext()) {
    const auto match = it.next();
    out += QStringView(line).mid(last, match.capturedStart(2) - last);
    out += LogMask::kHidden;
    last = match.capturedEnd(2);
  }
  out += QStringView(line).mid(last);
  return out;
}

QString replaceAll(const QString& line, const QRegularExpression& pattern, qsizetype from,
                   const std::function<bool(const QRegularExpressionMatch&)>& accept) {
  QString out = line.left(from);
  qsizetype last = from;
  auto it = pattern.globalMatch(line, from);
  while (it.hasNext()) {
    const auto match = it.next();
    if (!accept(match)) continue;
    out += QStringView(line).mid(last, match.capturedStart(0) - last);
    out += LogMask::kHidden;
    last = match.capturedEnd(0);
  }
  out += QStringView(line).mid(last);
  return out;
}

}  // namespace

LogMask::LogMask(const ordered_json& config) {
  collect(config, _secrets, 0);
  _secrets.removeDuplicates();
  // Longest first, so that a secret that holds another is masked whole.
  std::stable_sort(_secrets.begin(), _secrets.end(),
                   [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

LogMask LogMask::forConfigText(const std::string& configText) {
  const std::optional<ordered_json> parsed = parseBoundedJson(configText);
  return parsed ? LogMask(*parsed) : LogMask();
}

QString LogMask::apply(const QString& input) const {
  QString line = input;
  for (const QString& secret : _secrets) maskSecret(line, secret);
  for (const QRegularExpression& rule : hostRules()) line = maskHosts(line, rule);

  const auto shape = lineShape().match(line);
  const QString subsystem = shape.hasMatch() ? shape.captured(1) : QString();
  // Everything a DNS line names is a query or its answer.
  if (subsystem == QStringLiteral("dns") || subsystem.startsWith(QStringLiteral("dns/")))
    line = replaceAll(line, domainLike(), shape.capturedEnd(0), [](const QRegularExpressionMatch&) { return true; });

  line = replaceAll(line, ipv6Candidate(), 0, [](const QRegularExpressionMatch& match) {
    QHostAddress address;
    return address.setAddress(match.captured(1)) && address.protocol() == QAbstractSocket::IPv6Protocol;
  });
  line = replaceAll(line, ipv4(), 0, [](const QRegularExpressionMatch&) { return true; });
  return line;
}

}  // namespace orvex::singbox

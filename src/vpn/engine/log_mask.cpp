#include "vpn/engine/log_mask.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>

#include "core/bounded_json.h"

namespace orvex::singbox {

using nlohmann::ordered_json;

namespace {

// The members of sing-box's options that hold credentials or keys, in every protocol it speaks.
const std::set<std::string>& secretKeys() {
  static const std::set<std::string> keys = {"password",
                                             "uuid",
                                             "private_key",
                                             "pre_shared_key",
                                             "private_key_passphrase",
                                             "psk",
                                             "auth",
                                             "auth_str",
                                             "secret",
                                             "token",
                                             "short_id",
                                             "public_key",
                                             "peer_public_key",
                                             "obfs",
                                             "access_token",
                                             "key_passphrase",
                                             "username",
                                             "auth_key"};
  return keys;
}

// The same key as other programs print it: WireGuard's settings carry keys in hex, Go's encoders
// use either base64 alphabet, with or without padding; a UUID may lose its dashes.
void addOtherForms(QStringList& secrets, const QString& text) {
  static const QRegularExpression uuid(QStringLiteral("^[0-9A-Fa-f]{8}(?:-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}$"));
  if (uuid.match(text).hasMatch()) {
    secrets.append(QString(text).remove(u'-'));
    return;
  }
  static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/_\\-]{22,}={0,2}$"));
  if (!base64.match(text).hasMatch()) return;
  const QByteArray encoded = text.toLatin1();
  auto decoded =
      QByteArray::fromBase64Encoding(encoded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded)
    decoded = QByteArray::fromBase64Encoding(encoded,
                                             QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  // Shorter than a key, the decoding of a password that happens to look like base64 means nothing.
  if (!decoded || decoded.decoded.size() < 16) return;
  const QByteArray bytes = decoded.decoded;
  secrets.append(QString::fromLatin1(bytes.toHex()));
  for (const auto alphabet : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
    secrets.append(QString::fromLatin1(bytes.toBase64(alphabet)));
    secrets.append(QString::fromLatin1(bytes.toBase64(alphabet | QByteArray::OmitTrailingEquals)));
  }
}

void addSecret(QStringList& secrets, const std::string& value) {
  const QString text = QString::fromStdString(value);
  if (text.trimmed().isEmpty()) return;
  secrets.append(text);
  addOtherForms(secrets, text);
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
const QString kHost =
    QStringLiteral(R"((\[[^\]\s]*\]|[0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{0,4}){2,7}(?:%\w+)?|[^\s:,\[\]]+))");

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

// A name with at least one dot (a query's name ends with one), or an IPv4 address: every word
// of a DNS line that looks like one.
const QRegularExpression& domainLike() {
  static const QRegularExpression pattern(QStringLiteral(R"((?<![\w.\-/\[])(?:[\w\-]+\.)+(?:[\w\-]+\b)?)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

// A host name in any line: labels joined by dots and ending in a top-level name of letters (or an
// IDN's "xn--"), as a wildcard (*.example.com) or a suffix (.example.com) too, with the dot that
// ends a query's name. Not inside a path or a dotted word, and not a Go function ("main.main(").
const QRegularExpression& hostName() {
  static const QRegularExpression pattern(
      QStringLiteral(
          R"((?<![\w.\-/\\])(?:(?<![^\s\[=,(])\*?\.)?(?:[\w](?:[\w\-]*\w)?\.)+(\p{L}{2,63}|xn--[\w\-]+)\.?(?![\w\-(]|\.\w))"),
      QRegularExpression::UseUnicodePropertiesOption);
  return pattern;
}

// File names end the same way; these endings are no top-level domain.
bool isFileEnding(QStringView ending) {
  static const QStringList endings = {
      QStringLiteral("json"), QStringLiteral("exe"), QStringLiteral("dll"),  QStringLiteral("go"),
      QStringLiteral("srs"),  QStringLiteral("db"),  QStringLiteral("log"),  QStringLiteral("txt"),
      QStringLiteral("yaml"), QStringLiteral("yml"), QStringLiteral("conf"), QStringLiteral("toml"),
      QStringLiteral("pem"),  QStringLiteral("crt"), QStringLiteral("key"),  QStringLiteral("sock")};
  for (const QString& known : endings)
    if (ending.compare(known, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// sing-box's own pages, which its messages point to; no destination of the user's.
bool isSingBoxDocumentation(QStringView host) {
  return host.compare(u"sing-box.sagernet.org", Qt::CaseInsensitive) == 0;
}

// A URL whole after its scheme: its host, a user and password before it, and tokens in its path or
// query (rule sets fetched with a token, a sign-in link).
const QRegularExpression& url() {
  static const QRegularExpression pattern(QStringLiteral(R"(\b([A-Za-z][A-Za-z0-9+.\-]*://)([^\s"'<>`]+))"));
  return pattern;
}

// Pairs whose key names a credential, or what the router's rules match: destinations, programs
// and user names, networks. The value is a bracketed list, a quoted text or one word.
const QRegularExpression& privatePair() {
  static const QRegularExpression pattern(
      QStringLiteral(
          R"((?<![\w\-])((?:[\w\-]*(?:password|passwd|passphrase|uuid|private_key|pre_?shared_key|public_key|)"
          R"(auth_key|auth|token|secret|psk|username|user|credential)|)"
          R"(domain|domain_suffix|domain_keyword|domain_regex|process_path|process_path_regex|wifi_bssid|bssid)=))"
          R"((\[[^\]]*\]|"[^"]*"|[^\s,;&"'\])]+))"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

// A network's name may hold spaces: it runs to what sing-box prints after it.
const QRegularExpression& networkName() {
  static const QRegularExpression pattern(
      QStringLiteral(R"((?<![\w\-])((?:wifi_)?ssid=)(\[[^\]]*\]|.+?)(?=, BSSID=| => | !?[\w]+=|$))"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

// Who runs a program: a user's folder in a path, the user sing-box names for a connection's process.
const QRegularExpression& userFolder() {
  static const QRegularExpression pattern(
      QStringLiteral(
          R"(((?<![\w.])/(?:home|Users)/)([^/\s"',:]+)|((?<![\w])[A-Za-z]:\\(?:Users|Documents and Settings)\\)([^\\/"',:]+))"),
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

const QRegularExpression& processUser() {
  static const QRegularExpression pattern(QStringLiteral(R"((, user: )(.+)$)"));
  return pattern;
}

// A network card's address (a Wi-Fi access point's BSSID).
const QRegularExpression& hardwareAddress() {
  static const QRegularExpression pattern(
      QStringLiteral(R"((?<![\w:\-])[0-9A-Fa-f]{2}(?:([:\-])[0-9A-Fa-f]{2})(?:\1[0-9A-Fa-f]{2}){4}(?![\w:\-]))"));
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

// Replaces what the rule's groups `groups` captured, keeping the rest of each match.
QString maskGroups(const QString& line, const QRegularExpression& rule, std::initializer_list<int> groups) {
  QString out;
  qsizetype last = 0;
  auto it = rule.globalMatch(line);
  while (it.hasNext()) {
    const auto match = it.next();
    for (const int group : groups) {
      if (match.capturedStart(group) < 0) continue;
      out += QStringView(line).mid(last, match.capturedStart(group) - last);
      out += LogMask::kHidden;
      last = match.capturedEnd(group);
    }
  }
  if (last == 0) return line;
  out += QStringView(line).mid(last);
  return out;
}

QString maskHosts(const QString& line, const QRegularExpression& rule) {
  return maskGroups(line, rule, {2});
}

// Everything after a URL's scheme, but for the punctuation that closes a sentence or a quote.
QString maskUrls(const QString& line) {
  QString out;
  qsizetype last = 0;
  auto it = url().globalMatch(line);
  while (it.hasNext()) {
    const auto match = it.next();
    QStringView rest = match.capturedView(2);
    while (!rest.isEmpty() && QStringView(u".,;:)]}").contains(rest.back())) rest.chop(1);
    const QStringView host = rest.left(rest.indexOf(u'/')).split(u':').front();
    if (rest.isEmpty() || isSingBoxDocumentation(host)) continue;
    out += QStringView(line).mid(last, match.capturedStart(2) - last);
    out += LogMask::kHidden;
    last = match.capturedStart(2) + rest.size();
  }
  if (last == 0) return line;
  out += QStringView(line).mid(last);
  return out;
}

QString replaceAll(const QString& line, const QRegularExpression& pattern, qsizetype from,
                   const std::function<bool(const QRegularExpressionMatch&)>& accept) {
  QString out;
  qsizetype last = 0;
  auto it = pattern.globalMatch(line, from);
  while (it.hasNext()) {
    const auto match = it.next();
    if (!accept(match)) continue;
    out += QStringView(line).mid(last, match.capturedStart(0) - last);
    out += LogMask::kHidden;
    last = match.capturedEnd(0);
  }
  if (last == 0) return line;
  out += QStringView(line).mid(last);
  return out;
}

// Cheap looks at a line before a pattern runs over it: sing-box prints thousands of lines a
// second, and most hold none of these.
bool isHexDigit(QChar c) {
  return c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Two hex digits, ':' or '-', two hex digits, the same separator again.
bool mayHoldHardwareAddress(QStringView line) {
  for (qsizetype i = 0; i + 5 < line.size(); ++i) {
    const QChar separator = line[i + 2];
    if ((separator == u':' || separator == u'-') && line[i + 5] == separator && isHexDigit(line[i]) &&
        isHexDigit(line[i + 1]) && isHexDigit(line[i + 3]) && isHexDigit(line[i + 4]))
      return true;
  }
  return false;
}

// "::", or a hex digit on both sides of a ':'.
bool mayHoldIpv6(QStringView line) {
  for (qsizetype i = 1; i + 1 < line.size(); ++i)
    if (line[i] == u':' && (line[i + 1] == u':' || (isHexDigit(line[i - 1]) && isHexDigit(line[i + 1])))) return true;
  return false;
}

bool mayHoldUserFolder(QStringView line) {
  return line.contains(u"/home/", Qt::CaseInsensitive) || line.contains(u"/users/", Qt::CaseInsensitive) ||
         line.contains(u":\\");
}

// The words each host rule starts from.
const std::array<QStringView, 3> kHostRuleWords = {u"connection ", u"lookup ", u"domain: "};

}  // namespace

LogMask::LogMask(const ordered_json& config) {
  collect(config, _secrets, 0);
  _secrets.removeDuplicates();
  // Longest first, so that a secret that holds another is masked whole.
  std::stable_sort(_secrets.begin(), _secrets.end(),
                   [](const QString& a, const QString& b) { return a.size() > b.size(); });
  if (_secrets.isEmpty()) return;
  QStringList alternatives;
  for (const QString& secret : std::as_const(_secrets)) {
    // A short one only where it stands as a word of its own, so that a one-letter password does
    // not eat the line.
    alternatives.append(
        secret.size() < 4
            ? QStringLiteral("(?<![\\p{L}\\p{N}])%1(?![\\p{L}\\p{N}])").arg(QRegularExpression::escape(secret))
            : QRegularExpression::escape(secret));
  }
  _secretPattern = QRegularExpression(alternatives.join(u'|'), QRegularExpression::CaseInsensitiveOption |
                                                                   QRegularExpression::UseUnicodePropertiesOption);
  _secretPattern.optimize();
}

LogMask LogMask::forConfigText(const std::string& configText) {
  const std::optional<ordered_json> parsed = parseBoundedJson(configText);
  return parsed ? LogMask(*parsed) : LogMask();
}

QString LogMask::apply(const QString& input) const {
  QString line = input;
  if (!_secrets.isEmpty())
    line = replaceAll(line, _secretPattern, 0, [](const QRegularExpressionMatch&) { return true; });
  if (line.contains(u"://")) line = maskUrls(line);
  if (line.contains(u'=')) {
    line = maskGroups(line, networkName(), {2});
    line = maskGroups(line, privatePair(), {2});
  }
  if (mayHoldUserFolder(line)) line = maskGroups(line, userFolder(), {2, 4});
  if (line.contains(u", user: ")) line = maskGroups(line, processUser(), {2});
  for (qsizetype i = 0; i < hostRules().size(); ++i)
    if (line.contains(kHostRuleWords[i])) line = maskHosts(line, hostRules()[i]);

  const auto shape = lineShape().match(line);
  const QString subsystem = shape.hasMatch() ? shape.captured(1) : QString();
  // Everything a DNS line names is a query or its answer.
  if (subsystem == QStringLiteral("dns") || subsystem.startsWith(QStringLiteral("dns/")))
    line = replaceAll(line, domainLike(), shape.capturedEnd(0), [](const QRegularExpressionMatch&) { return true; });
  // Elsewhere a name may be a server's (a certificate's names, a peer's endpoint, a rule's domains).
  const bool dotted = line.contains(u'.');
  if (dotted)
    line = replaceAll(line, hostName(), 0, [](const QRegularExpressionMatch& match) {
      return !isFileEnding(match.capturedView(1)) && !isSingBoxDocumentation(match.capturedView(0));
    });

  if (mayHoldHardwareAddress(line))
    line = replaceAll(line, hardwareAddress(), 0, [](const QRegularExpressionMatch&) { return true; });
  if (mayHoldIpv6(line))
    line = replaceAll(line, ipv6Candidate(), 0, [](const QRegularExpressionMatch& match) {
      QHostAddress address;
      return address.setAddress(match.captured(1)) && address.protocol() == QAbstractSocket::IPv6Protocol;
    });
  if (dotted) line = replaceAll(line, ipv4(), 0, [](const QRegularExpressionMatch&) { return true; });
  return line;
}

}  // namespace orvex::singbox

#include "vpn/engine/singbox_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <set>
#include <string>

#include "core/bounded_json.h"
#ifdef Q_OS_UNIX
#include "platform/private_folder.h"
#endif
#include "vpn/engine/vpn_engine.h"

namespace orvex::singbox {

using nlohmann::ordered_json;

std::optional<Version> parseVersion(const QByteArray& output) {
  // The patch group is optional, so "sing-box version 1.12" gives 1.12.0.
  static const QRegularExpression pattern(QStringLiteral("sing-box version v?(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
  const auto match = pattern.match(QString::fromUtf8(output));
  if (!match.hasMatch()) return std::nullopt;
  Version version;
  version.major = match.captured(1).toInt();
  version.minor = match.captured(2).toInt();
  version.patch = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
  return version;
}

bool usesRuleActions(const std::optional<Version>& version) {
  // A build without its version stamp says "unknown": it is far likelier a current one than one
  // older than 1.11, and an old one refuses the rule actions loudly, while a current one would
  // decode the legacy fields and silently stop sniffing.
  return !version || *version >= Version{1, 11, 0};
}

ordered_json tunInbound(bool ruleActions, const ordered_json& extra) {
  ordered_json inbound = ordered_json::object();
  inbound["type"] = "tun";
  inbound["tag"] = kInboundTag.toStdString();
  inbound["interface_name"] = kInterfaceName.toStdString();
  inbound["address"] = ordered_json::array({"172.19.0.1/30"});
  inbound["mtu"] = 1420;
  inbound["auto_route"] = true;
  inbound["strict_route"] = true;
  inbound["stack"] = "gvisor";
  if (!ruleActions) {
    inbound["sniff"] = true;
    inbound["endpoint_independent_nat"] = true;
  }
  // Set last, so an extra with a name used above replaces that value, while a new name goes to the
  // end.
  if (extra.is_object())
    for (const auto& [key, value] : extra.items()) inbound[key] = value;
  return inbound;
}

namespace {

ordered_json sniffRule() {
  ordered_json rule = ordered_json::object();
  rule["inbound"] = kInboundTag.toStdString();
  rule["action"] = "sniff";
  return rule;
}

void prependSniffRule(ordered_json& config) {
  auto route = config.find("route");
  if (route == config.end()) {
    config["route"] = ordered_json::object({{"rules", ordered_json::array({sniffRule()})}});
    return;
  }
  // A route that is not an object is the backend's to get right; sing-box will say what is wrong.
  if (!route->is_object()) return;
  auto rules = route->find("rules");
  if (rules == route->end()) {
    (*route)["rules"] = ordered_json::array({sniffRule()});
    return;
  }
  if (!rules->is_array()) return;
  // An identical rule already in front is not doubled. One further down does not count, because
  // rules run in order and later ones may match on what sniffing found.
  if (!rules->empty() && rules->front() == sniffRule()) return;
  rules->insert(rules->begin(), sniffRule());
}

// An endpoint that listens on the machine or makes an interface of its own, which nothing of the
// client's needs and any local user could reach.
bool endpointListens(const ordered_json& endpoint) {
  if (!endpoint.is_object()) return false;
  const auto listenPort = endpoint.find("listen_port");
  if (listenPort != endpoint.end() && !(listenPort->is_number() && *listenPort == 0)) return true;
  for (const char* flag : {"system", "system_interface"}) {
    const auto found = endpoint.find(flag);
    if (found != endpoint.end() && !(found->is_boolean() && !found->get<bool>())) return true;
  }
  return false;
}

void dropLocalControls(ordered_json& config) {
  // A control API, a cache file path and services would open sing-box to every local user; sing-box
  // needs none of them to carry the tunnel.
  config.erase("experimental");
  config.erase("services");
  const auto endpoints = config.find("endpoints");
  if (endpoints == config.end() || !endpoints->is_array()) return;
  ordered_json kept = ordered_json::array();
  for (auto& endpoint : *endpoints)
    if (!endpointListens(endpoint)) kept.push_back(std::move(endpoint));
  *endpoints = std::move(kept);
}

bool levelShowsStartLine(const ordered_json& level) {
  if (!level.is_string()) return false;
  const std::string text = level.get<std::string>();
  return text == "trace" || text == "debug" || text == "info";
}

}  // namespace

void keepTunnelSections(ordered_json& config) {
  static const std::set<std::string> kept{"log", "dns", "inbounds", "outbounds", "route", "endpoints"};
  for (auto it = config.begin(); it != config.end();) {
    if (kept.count(it.key()))
      ++it;
    else
      it = config.erase(it);
  }
  // Listening ports and system interfaces go with the local controls below; an endpoint that names
  // an address to listen on, or is no object at all, goes here.
  const auto endpoints = config.find("endpoints");
  if (endpoints == config.end() || !endpoints->is_array()) return;
  ordered_json keptEndpoints = ordered_json::array();
  for (auto& endpoint : *endpoints)
    if (endpoint.is_object() && !endpoint.contains("listen")) keptEndpoints.push_back(std::move(endpoint));
  *endpoints = std::move(keptEndpoints);
}

void keepStartLineInReach(ordered_json& config) {
  const auto log = config.find("log");
  // Absent or null: sing-box logs everything to stderr. Anything but an object it refuses itself.
  if (log == config.end() || !log->is_object()) return;
  log->erase("disabled");
  // Each lookup comes after the erase before it: ordered_json keeps its members in a vector, so an
  // erase invalidates iterators into the section.
  const auto output = log->find("output");
  if (output != log->end() && !(output->is_string() && (*output == "stderr" || *output == "stdout")))
    log->erase(output);
  const auto level = log->find("level");
  // "warn" becomes "info" and "debug" stays; an absent level is left absent.
  if (level != log->end() && !levelShowsStartLine(*level)) *level = "info";
  // Without timestamps the lines read "INFO[0000] ...", as the log tail quotes them.
  log->erase("timestamp");
}

std::string buildDesktopConfig(const QString& configJson, const ordered_json& inbound, bool ruleActions,
                               const ordered_json& routeExtras) {
  // Bounded like every outside body: the dump below recurses once per level.
  std::optional<ordered_json> parsed = parseBoundedJson(configJson.toStdString());
  if (!parsed || !parsed->is_object()) throw EngineStateError(kUnreadableConfigMessage);
  ordered_json config = std::move(*parsed);
  keepTunnelSections(config);
  config["inbounds"] = ordered_json::array({inbound});
  dropLocalControls(config);
  if (ruleActions) prependSniffRule(config);
  if (!config.contains("route")) config["route"] = ordered_json::object();
  if (config["route"].is_object()) {
    // Without it sing-box's own sockets follow the default route back into the TUN: a mark alone
    // does not take them out of it.
    config["route"]["auto_detect_interface"] = true;
    if (routeExtras.is_object())
      for (const auto& [key, value] : routeExtras.items()) config["route"][key] = value;
  }
  keepStartLineInReach(config);
  return config.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

bool writeOwnerOnlyFile(const QString& directory, const QString& fileName, const QByteArray& contents, QString* error) {
#ifdef Q_OS_UNIX
  const private_folder::Folder folder = private_folder::Folder::open(directory);
  if (!folder.ok()) {
    if (error) *error = folder.error();
    return false;
  }
  return folder.writeFile(fileName, contents, error);
#else
  Q_UNUSED(error);
  const QFileDevice::Permissions ownerDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  const QFileDevice::Permissions ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  if (!QDir().mkpath(directory)) return false;
  const QFileInfo dirInfo(directory);
  // A planted link could send the credentials somewhere else.
  if (dirInfo.isSymLink() || !dirInfo.isDir()) return false;
  if (!QFile::setPermissions(directory, ownerDir)) return false;
  const QString path = QDir(directory).filePath(fileName);
  QFile::remove(path);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::NewOnly, ownerFile)) return false;
  const bool written = file.write(contents) == contents.size() && file.flush();
  file.close();
  if (!written) {
    QFile::remove(path);
    return false;
  }
  return true;
#endif
}

void LogTail::append(const QString& line) {
  _lines.append(line);
  while (_lines.size() > kKeep) _lines.removeFirst();
}

QString LogTail::excerpt() const {
  // With 25 lines kept, from is 5 and the last 20 are quoted; with 20 or fewer, the whole tail is.
  const qsizetype from = _lines.size() > kQuote ? _lines.size() - kQuote : 0;
  return _lines.mid(from).join(u'\n');
}

QString startFailureMessage(const QString& failureText, const QString& excerpt) {
  QString message = kStartFailurePrefix + failureText;
  if (!excerpt.isEmpty()) message += u'\n' + excerpt;
  return message;
}

namespace {

void emitCut(QByteArray& pending, const std::function<void(const QString&)>& onLine) {
  // Exactly kMaxLine bytes stay pending, so a line of that length is not followed by an empty one
  // when its break arrives. With 150000 bytes pending, two pieces of 65536 go out and 18928
  // remain.
  while (pending.size() > LineSplitter::kMaxLine) {
    onLine(QString::fromUtf8(pending.left(LineSplitter::kMaxLine)));
    pending.remove(0, LineSplitter::kMaxLine);
  }
}

}  // namespace

// Keeps the unfinished line and a trailing "\r" between calls, so a line may span reads. Feeding
// "a\r" and then "\nb" emits "a" at once, skips the "\n" as the second half of the same break, and
// holds "b" until a break or finish.
void LineSplitter::feed(const QByteArray& bytes, const std::function<void(const QString&)>& onLine) {
  // An empty read says nothing about a "\n" that may still follow a "\r".
  if (bytes.isEmpty()) return;
  qsizetype start = 0;
  const qsizetype size = bytes.size();
  if (_afterCarriageReturn && bytes.at(0) == '\n') start = 1;
  _afterCarriageReturn = false;
  for (qsizetype i = start; i < size; ++i) {
    const char c = bytes.at(i);
    if (c != '\n' && c != '\r') continue;
    _pending.append(bytes.constData() + start, i - start);
    // Cut as if the line had come in small reads, so the lines do not depend on the pipe.
    emitCut(_pending, onLine);
    onLine(QString::fromUtf8(_pending));
    _pending.clear();
    if (c == '\r') {
      if (i + 1 < size) {
        if (bytes.at(i + 1) == '\n') ++i;
      } else {
        _afterCarriageReturn = true;
      }
    }
    start = i + 1;
  }
  _pending.append(bytes.constData() + start, size - start);
  emitCut(_pending, onLine);
}

// For the end of the stream: emits a last line that had no break, and nothing if the stream ended
// with one. Clearing the flag lets a "\n" that opens the next stream count as a line of its own.
void LineSplitter::finish(const std::function<void(const QString&)>& onLine) {
  if (!_pending.isEmpty()) onLine(QString::fromUtf8(_pending));
  _pending.clear();
  _afterCarriageReturn = false;
}

}  // namespace orvex::singbox

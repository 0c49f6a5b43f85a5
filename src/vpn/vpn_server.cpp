#include "vpn/vpn_server.h"

#include <QRegularExpression>

#include <set>

#include "l10n/app_strings.h"
#include "settings/settings_service.h"
#include "vpn/vpn_service.h"

namespace orvex {

using nlohmann::ordered_json;

QVariantMap VpnServer::toVariantMap() const {
  return {{QStringLiteral("tag"), tag},       {QStringLiteral("name"), name},
          {QStringLiteral("badge"), badge},   {QStringLiteral("description"), description},
          {QStringLiteral("isAuto"), isAuto}, {QStringLiteral("icon"), iconForServer(*this)}};
}

const QList<VpnServer>& vpnServerCatalogue() {
  static const QList<VpnServer> catalogue = {
      {QStringLiteral("auto"), QStringLiteral("Auto"), QString(), QStringLiteral("Fastest server automatically"), true},
      {QStringLiteral("fast"), QStringLiteral("Fast"), QStringLiteral("⚡"), QStringLiteral("Best throughput"), false},
      {QStringLiteral("mobile"), QStringLiteral("Mobile"), QStringLiteral("⚡"),
       QStringLiteral("Tuned for mobile networks"), false},
      {QStringLiteral("secure"), QStringLiteral("Secure"), QStringLiteral("⚡"), QStringLiteral("Maximum privacy"),
       false},
      {QStringLiteral("stealth"), QStringLiteral("Stealth"), QStringLiteral("⚡"), QStringLiteral("Bypasses blocking"),
       false},
      {QStringLiteral("maxStealth"), QStringLiteral("Max Stealth"), QStringLiteral("⚡"),
       QStringLiteral("Aggressive DPI obfuscation"), false},
  };
  return catalogue;
}

const VpnServer& autoVpnServer() {
  return vpnServerCatalogue().front();
}

// The tests run from the narrower word to the wider one: "max stealth" also contains "stealth", so
// swapping the first two would turn every Max Stealth label into Stealth. A fragment may stand
// anywhere in the text, so "NL fast 2" gives "Fast". Text with no known fragment keeps its own
// case and loses only the section tail and outer spaces.
QString friendlyServerName(const QString& text) {
  const QString lower = text.toLower();
  auto has = [&lower](const char16_t* fragment) { return lower.contains(QString::fromUtf16(fragment)); };
  if (has(u"max stealth") || has(u"макс")) return QStringLiteral("Max Stealth");
  if (has(u"stealth") || has(u"стелс")) return QStringLiteral("Stealth");
  if (has(u"fast") || has(u"быстр")) return QStringLiteral("Fast");
  if (has(u"stable")) return QStringLiteral("Stable");
  if (has(u"mobile") || has(u"мобильн")) return QStringLiteral("Mobile");
  if (has(u"secure") || has(u"защита")) return QStringLiteral("Secure");
  // The dot has to match line breaks too, so that everything after the first § goes even when the
  // label has several lines.
  static const QRegularExpression sectionTail(QStringLiteral("\\s*§.*$"),
                                              QRegularExpression::DotMatchesEverythingOption);
  QString cleaned = text;
  const auto match = sectionTail.match(cleaned);
  if (match.hasMatch()) cleaned.truncate(match.capturedStart());
  return cleaned.trimmed();
}

QString iconForServer(const VpnServer& server) {
  static const QHash<QString, QString> icons = {
      {QStringLiteral("auto"), QStringLiteral("refresh")},
      {QStringLiteral("fast"), QStringLiteral("bolt")},
      {QStringLiteral("stable"), QStringLiteral("hourglass")},
      {QStringLiteral("mobile"), QStringLiteral("antenna")},
      {QStringLiteral("secure"), QStringLiteral("shield")},
      {QStringLiteral("stealth"), QStringLiteral("visibility_off")},
      {QStringLiteral("maxStealth"), QStringLiteral("lock")},
  };
  // An unknown tag still gets a drawable icon rather than an empty name.
  return icons.value(server.tag, QStringLiteral("bolt"));
}

QList<VpnServer> orderedServers() {
  QList<VpnServer> automatic;
  QList<VpnServer> others;
  for (const VpnServer& server : vpnServerCatalogue()) (server.isAuto ? automatic : others).append(server);
  return automatic + others;
}

VpnServer catalogueServerForTag(const VpnService& service) {
  return catalogueServerForTag(service.selectedServerTag(), service.selectedServer());
}

// Compares names, not catalogue tags: "Быстрый § DE-1" becomes "fast" and finds the entry named
// "Fast", while "Germany § 3" becomes "germany", matches nothing and yields `selected`. The
// automatic entry is left out of the match, so it comes back only when no tag is chosen or when it
// is itself the selected server.
VpnServer catalogueServerForTag(const std::optional<QString>& chosenTag, const VpnServer& selected) {
  if (!chosenTag) return autoVpnServer();
  const QString key = friendlyServerName(*chosenTag).toLower();
  for (const VpnServer& server : vpnServerCatalogue())
    if (!server.isAuto && server.name.toLower() == key) return server;
  return selected;
}

QString serverCopy(AppLanguage language, const QString& key, const QString& fallback) {
  // A lookup that hands back the key itself is taken as a missing text, so a raw key such as
  // "server.fast" does not reach the user.
  const QString text = appStringsText(language, key);
  return text == key ? fallback : text;
}

QString serverName(AppLanguage language, const VpnServer& server) {
  return serverCopy(language, QStringLiteral("server.") + server.tag, server.name);
}

QString serverDescription(AppLanguage language, const VpnServer& server) {
  return serverCopy(language, QStringLiteral("server.") + server.tag + QStringLiteral(".desc"), server.description);
}

namespace server_config {

namespace {
// A member that is not a string is kept as its compact JSON text, so 5 becomes "5". The replacing
// error handler matters because dump would otherwise throw on invalid UTF-8.
QString jsonText(const ordered_json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}
}  // namespace

// The first matching selector decides. One whose member list is missing or empty gives an empty
// list, which is a valid answer and differs from none: the caller replaces its options with the
// former and keeps them on the latter.
std::optional<QStringList> readSelector(const ordered_json& config) {
  if (!config.is_object()) return std::nullopt;
  const auto outbounds = config.find("outbounds");
  if (outbounds == config.end() || !outbounds->is_array()) return std::nullopt;
  for (const auto& outbound : *outbounds) {
    if (!outbound.is_object()) continue;
    const auto type = outbound.find("type");
    const auto tag = outbound.find("tag");
    // Comparing a JSON value of another type with a string is simply unequal, so no type check is
    // needed before these tests.
    if (type == outbound.end() || tag == outbound.end() || *type != "selector" || *tag != "Select") continue;
    QStringList options;
    const auto members = outbound.find("outbounds");
    if (members != outbound.end() && members->is_array()) {
      for (const auto& member : *members) {
        const QString option = jsonText(member);
        if (option != QStringLiteral("Auto")) options.append(option);
      }
    }
    return options;
  }
  return std::nullopt;
}

// Adds to `endpoints` without clearing it: tags absent from this configuration keep their earlier
// endpoint, and a repeated tag takes the newest one.
void cacheEndpoints(const ordered_json& config, QHash<QString, Endpoint>& endpoints) {
  if (!config.is_object()) return;
  const auto outbounds = config.find("outbounds");
  if (outbounds == config.end() || !outbounds->is_array()) return;
  static const std::set<std::string> skipped = {"selector", "urltest", "direct", "block", "dns"};
  for (const auto& outbound : *outbounds) {
    if (!outbound.is_object()) continue;
    const auto type = outbound.find("type");
    // An outbound without a readable type is not skipped here; it still has to bring a tag, a
    // server and a port to be stored.
    if (type != outbound.end() && type->is_string() && skipped.count(type->get<std::string>())) continue;
    const auto tag = outbound.find("tag");
    const auto server = outbound.find("server");
    const auto port = outbound.find("server_port");
    if (tag == outbound.end() || !tag->is_string()) continue;
    if (server == outbound.end() || !server->is_string()) continue;
    if (port == outbound.end() || !port->is_number()) continue;
    // Read as a double so that a huge integer can be range-checked before it is narrowed. The
    // check only guards the conversion: 70000 is stored, and measureTcpConnect later answers none
    // for it.
    const double number = port->get<double>();
    // A port outside what an int holds is not a port; skipping it avoids undefined behaviour.
    if (!(number > -2147483648.0 && number < 2147483648.0)) continue;
    endpoints.insert(QString::fromStdString(tag->get<std::string>()),
                     Endpoint{QString::fromStdString(server->get<std::string>()), int(number)});
  }
}

// "Fast § NL-1" and "Fast § DE-2" both get the key "fast", so the index holds one option for the
// group, the second.
QHash<QString, QString> optionIndex(const QStringList& selectorOptions) {
  QHash<QString, QString> index;
  for (const QString& option : selectorOptions) index.insert(friendlyServerName(option).toLower(), option);
  return index;
}

// `index` has to come from optionIndex, since the lookup uses the same lower-case form of the
// name. The value returned is the backend's full label, not the friendly name.
std::optional<QString> selectorTagFor(const VpnServer& server, const QHash<QString, QString>& index) {
  if (server.isAuto) return std::nullopt;
  const auto found = index.constFind(server.name.toLower());
  if (found == index.constEnd()) return std::nullopt;
  return *found;
}

}  // namespace server_config

}  // namespace orvex

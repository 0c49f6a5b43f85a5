// singbox-standin: behaves like sing-box towards the client (command line, configuration check,
// log lines on stderr, exit codes, SIGTERM) and never creates a TUN device or touches routes.
//
//   singbox-standin version              prints "sing-box version X.Y.Z" and build details
//   singbox-standin run -c FILE [--disable-color]
//
// Behaviour chosen by environment variables:
//   SINGBOX_STANDIN_VERSION=X.Y.Z        version played (default 1.13.3); before 1.10 "address" is
//                                        refused, before 1.11 rule actions are. The legacy inbound
//                                        fields "sniff" and "endpoint_independent_nat" are taken by
//                                        every version, as real sing-box decodes them (from 1.13.1 it
//                                        then ignores them without a word)
//   SINGBOX_STANDIN_VERSION_BROKEN=1     `version` prints nothing readable and fails
//   SINGBOX_STANDIN_VERSION_DELAY_MS=N   `version` answers after N ms (a slow first run)
//   SINGBOX_STANDIN_START_DELAY_MS=N     report the start after N ms (default 50)
//   SINGBOX_STANDIN_NEVER_START=1        never report the start (stay silent)
//   SINGBOX_STANDIN_LOG_LINES=N          write N numbered log lines before anything else
//   SINGBOX_STANDIN_FLOOD_LINES=N        write N long lines as fast as possible before the start
//   SINGBOX_STANDIN_INVALID_UTF8=1       write lines holding bytes that are not UTF-8 before the start
//   SINGBOX_STANDIN_FATAL=TEXT           write "FATAL[0000] TEXT" before the start, exit 1
//   SINGBOX_STANDIN_PANIC=TEXT           write a Go panic before the start, exit 2
//   SINGBOX_STANDIN_EXIT_DURING_START=N  exit with code N before the start
//   SINGBOX_STANDIN_EXIT_AFTER_START_MS=N  exit N ms after the start, with SINGBOX_STANDIN_EXIT_CODE (default 1)
//   SINGBOX_STANDIN_IGNORE_SIGTERM=1     keep running on SIGTERM (only SIGKILL ends it)
//   SINGBOX_STANDIN_MARK_FILE=PATH       append "sigterm" to PATH when SIGTERM ends it
//   SINGBOX_STANDIN_PRINT_SECRETS=1      before the start, write an ERROR line quoting each password,
//                                        uuid, private_key and pre_shared_key of the outbounds and
//                                        endpoints (a server refusing them, a parse error)
//   SINGBOX_STANDIN_VISIT=HOST           after the start, write the lines sing-box writes for a visit
//                                        to HOST (connection lines, DNS exchange, sniffed domain, a
//                                        failed dial), with SINGBOX_STANDIN_VISIT_IP as its address
//
// Like sing-box, it decodes the whole configuration first and refuses, with a FATAL "decode
// config at ..." line and exit code 1, what sing-box's decoder refuses of the parts it reads:
// "outbounds" as anything but a list of objects, a tag that is not a text, a selector's or
// urltest's "outbounds" as anything but a list of texts, a "log" that is not an object, and an
// unknown field at the top, in "log" or in the TUN inbound. Its log lines follow the
// configuration's "log" section: "disabled", "level", "output" (stderr, stdout or a file) and
// "timestamp". A failure to start is reported on stderr whatever that says, as sing-box's own
// fatal logger does.
//
// Two copies run from one configuration folder contend for the TUN interface name as two
// sing-box on one machine would: the second fails to configure the interface. (Separate folders
// stand for separate machines, so that tests can run side by side.) The claim goes with the
// process, however it ends. It builds for Windows too (sing-box.exe for a run under wine), where
// the claim is a named mutex and there is no SIGHUP. SIGHUP reloads the configuration as sing-box does: a configuration
// it refuses is reported and the running one kept.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

volatile std::sig_atomic_t gTerminated = 0;
volatile std::sig_atomic_t gReload = 0;

void onTerminate(int) {
  gTerminated = 1;
}

#ifdef SIGHUP
void onHangUp(int) {
  gReload = 1;
}
#endif

// A refused configuration: fatal at start, reported and survived on reload.
struct Refusal {
  std::string text;
};

[[noreturn]] void refuse(const std::string& text) {
  throw Refusal{text};
}

struct Version {
  int major = 1, minor = 13, patch = 3;
  bool atLeast(int a, int b, int c) const { return std::tie(major, minor, patch) >= std::tie(a, b, c); }
};

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

long envNumber(const char* name, long fallback) {
  const std::string text = env(name);
  if (text.empty()) return fallback;
  return std::strtol(text.c_str(), nullptr, 10);
}

Version playedVersion() {
  Version version;
  const std::string text = env("SINGBOX_STANDIN_VERSION");
  if (!text.empty()) std::sscanf(text.c_str(), "%d.%d.%d", &version.major, &version.minor, &version.patch);
  return version;
}

std::string versionText(const Version& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

// Where the configuration's "log" section sends the service's log lines.
struct LogSettings {
  bool disabled = false;
  int level = 0;  // trace
  std::string output;
  bool timestamp = false;
};
LogSettings gLog;

int levelRank(const std::string& level) {
  static const std::vector<std::string> order = {"trace", "debug", "info", "warn", "error", "fatal", "panic"};
  if (level == "warning") return 3;
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == level) return int(i);
  return -1;
}

std::string timestampNow() {
  char text[64];
  const std::time_t now = std::time(nullptr);
  std::strftime(text, sizeof text, "%z %Y-%m-%d %H:%M:%S", std::localtime(&now));
  return text;
}

void writeLine(const std::string& line, FILE* stream) {
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

// A line of the service's own logger, as the "log" section says.
void logLine(const std::string& level, const std::string& text) {
  if (gLog.disabled) return;
  std::string lower;
  for (const char c : level) lower += char(std::tolower(static_cast<unsigned char>(c)));
  if (levelRank(lower) < gLog.level) return;
  const std::string line =
      gLog.timestamp ? timestampNow() + " " + level + " " + text + "\n" : level + "[0000] " + text + "\n";
  if (gLog.output.empty() || gLog.output == "stderr") return writeLine(line, stderr);
  if (gLog.output == "stdout") return writeLine(line, stdout);
  std::ofstream(gLog.output, std::ios::app) << line;
}

// A start that fails ends through sing-box's fatal logger, which writes to stderr always.
[[noreturn]] void fatal(const std::string& text) {
  writeLine("FATAL[0000] " + text + "\n", stderr);
  std::exit(1);
}

// Go's name for the kind of a JSON value, as its decoder reports it.
std::string goKind(const nlohmann::json& value) {
  if (value.is_object()) return "object";
  if (value.is_array()) return "array";
  if (value.is_string()) return "string";
  if (value.is_boolean()) return "bool";
  return "number";
}

[[noreturn]] void refuseDecode(const std::string& path, const std::string& field, const nlohmann::json& value,
                               const std::string& goType) {
  refuse("decode config at " + path + ": " + field + ": json: cannot unmarshal " + goKind(value) +
         " into Go value of type " + goType);
}

// What sing-box's decoder refuses of the parts the client and the stand-in read.
void checkDecodes(const std::string& path, const nlohmann::json& config) {
  static const std::set<std::string> topLevel = {"$schema",     "log",       "dns",         "ntp",
                                                 "certificate", "endpoints", "inbounds",    "outbounds",
                                                 "route",       "services",  "experimental"};
  for (const auto& [key, value] : config.items())
    if (!topLevel.count(key)) refuse("decode config at " + path + ": unknown field \"" + key + "\"");
  if (config.contains("log") && !config["log"].is_null() && !config["log"].is_object())
    refuseDecode(path, "log", config["log"], "option.LogOptions");
  if (config.contains("log") && config["log"].is_object()) {
    static const std::set<std::string> logFields = {"disabled", "level", "output", "timestamp"};
    for (const auto& [key, value] : config["log"].items())
      if (!logFields.count(key)) refuse("decode config at " + path + ": log.unknown field \"" + key + "\"");
  }
  if (!config.contains("outbounds") || config["outbounds"].is_null()) return;
  const auto& outbounds = config["outbounds"];
  if (!outbounds.is_array()) refuseDecode(path, "outbounds", outbounds, "[]option.Outbound");
  for (size_t i = 0; i < outbounds.size(); ++i) {
    const std::string at = "outbounds[" + std::to_string(i) + "]";
    const auto& outbound = outbounds[i];
    if (!outbound.is_object()) refuseDecode(path, at, outbound, "option.Outbound");
    if (outbound.contains("tag") && !outbound["tag"].is_null() && !outbound["tag"].is_string())
      refuseDecode(path, at + ".tag", outbound["tag"], "string");
    const std::string type =
        outbound.contains("type") && outbound["type"].is_string() ? outbound["type"].get<std::string>() : "";
    if ((type != "selector" && type != "urltest") || !outbound.contains("outbounds") || outbound["outbounds"].is_null())
      continue;
    const auto& members = outbound["outbounds"];
    if (!members.is_array()) refuseDecode(path, at + ".outbounds", members, "[]string");
    for (size_t j = 0; j < members.size(); ++j)
      if (!members[j].is_string())
        refuseDecode(path, at + ".outbounds[" + std::to_string(j) + "]", members[j], "string");
  }
}

void applyLogSettings(const nlohmann::json& config) {
  LogSettings settings;
  if (config.contains("log") && config["log"].is_object()) {
    const auto& log = config["log"];
    settings.disabled = log.value("disabled", false);
    if (log.contains("level") && log["level"].is_string()) {
      const int rank = levelRank(log["level"].get<std::string>());
      if (rank < 0) refuse("create service: parse log options: unknown log level: " + log["level"].get<std::string>());
      settings.level = rank;
    }
    if (log.contains("output") && log["output"].is_string()) settings.output = log["output"].get<std::string>();
    settings.timestamp = log.value("timestamp", false);
  }
  gLog = settings;
}

// Sleeps in small steps so that SIGTERM is answered at once; returns true when terminated.
bool sleepFor(long ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (gTerminated) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return gTerminated != 0;
}

[[noreturn]] void closeAndExit() {
  const std::string mark = env("SINGBOX_STANDIN_MARK_FILE");
  if (!mark.empty()) std::ofstream(mark, std::ios::app) << "sigterm\n";
  logLine("INFO", "sing-box closed");
  std::exit(0);
}

// The text of the configuration read last: `-c stdin` can be read only once.
std::string gConfigText;

// As sing-box's readConfigAt: "stdin" reads the standard input to its end (a second read, at a
// reload, finds it empty), anything else is a file.
void readConfigText(const std::string& path) {
  if (path == "stdin") {
    std::ostringstream all;
    all << std::cin.rdbuf();
    gConfigText = all.str();
    return;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) refuse("read config at " + path + ": open " + path + ": no such file or directory");
  std::ostringstream all;
  all << in.rdbuf();
  gConfigText = all.str();
}

// The checks sing-box's decoder and its TUN inbound make on what the client writes.
void checkConfig(const std::string& path, const Version& version) {
  readConfigText(path);
  if (gConfigText.empty()) refuse("decode config at " + path + ": EOF");
  nlohmann::json config;
  try {
    config = nlohmann::json::parse(gConfigText);
  } catch (const nlohmann::json::exception& e) {
    refuse("decode config at " + path + ": " + e.what());
  }
  if (!config.is_object())
    refuse("decode config at " + path + ": json: cannot unmarshal array into Go value of type option._Options");
  checkDecodes(path, config);
  applyLogSettings(config);
  if (!config.contains("inbounds") || !config["inbounds"].is_array())
    refuse("decode config at " + path + ": missing inbounds");
  const auto& inbounds = config["inbounds"];
  if (inbounds.size() != 1) refuse("standin: expected exactly one inbound, got " + std::to_string(inbounds.size()));
  const auto& tun = inbounds[0];
  if (!tun.is_object() || tun.value("type", "") != "tun") refuse("standin: the inbound is not of type tun");

  static const std::set<std::string> known = {"type",
                                              "tag",
                                              "interface_name",
                                              "address",
                                              "mtu",
                                              "auto_route",
                                              "strict_route",
                                              "stack",
                                              "sniff",
                                              "endpoint_independent_nat",
                                              "iproute2_table_index",
                                              "iproute2_rule_index",
                                              "route_address",
                                              "route_exclude_address",
                                              "udp_timeout"};
  for (const auto& [key, value] : tun.items()) {
    if (!known.count(key)) refuse("decode config at " + path + ": inbounds[0].unknown field \"" + key + "\"");
    (void)value;
  }
  for (const char* required : {"tag", "interface_name", "address", "mtu", "auto_route", "strict_route", "stack"})
    if (!tun.contains(required)) refuse(std::string("standin: the tun inbound lacks \"") + required + "\"");
  if (!version.atLeast(1, 10, 0) && tun.contains("address"))
    refuse("decode config at " + path + ": inbounds[0].unknown field \"address\"");
  if (config.contains("route") && config["route"].is_object() && config["route"].contains("rules") &&
      config["route"]["rules"].is_array()) {
    for (const auto& rule : config["route"]["rules"])
      if (rule.is_object() && rule.contains("action") && !version.atLeast(1, 11, 0))
        refuse("decode config at " + path + ": route.rules[0].unknown field \"action\"");
  }
}

// What sing-box's error lines would quote of the credentials in an outbound or endpoint.
void collectSecrets(const nlohmann::json& node, std::vector<std::pair<std::string, std::string>>& found, int depth) {
  if (depth > 16) return;
  if (node.is_object()) {
    for (const auto& [key, value] : node.items()) {
      if (value.is_string() && (key == "password" || key == "uuid" || key == "private_key" || key == "pre_shared_key"))
        found.emplace_back(key, value.get<std::string>());
      collectSecrets(value, found, depth + 1);
    }
  } else if (node.is_array()) {
    for (const auto& item : node) collectSecrets(item, found, depth + 1);
  }
}

void printSecrets() {
  const nlohmann::json config = nlohmann::json::parse(gConfigText, nullptr, false);
  for (const char* section : {"outbounds", "endpoints"}) {
    if (!config.contains(section) || !config[section].is_array()) continue;
    for (const auto& entry : config[section]) {
      if (!entry.is_object()) continue;
      std::vector<std::pair<std::string, std::string>> found;
      collectSecrets(entry, found, 0);
      const std::string who = std::string(section) == "outbounds" ? "outbound/" : "endpoint/";
      const std::string name =
          who + entry.value("type", std::string("?")) + "[" + entry.value("tag", std::string()) + "]";
      for (const auto& [key, value] : found) {
        if (key == "uuid")
          logLine("ERROR",
                  name + ": parse uuid \"" + value + "\": invalid UUID length: " + std::to_string(value.size()));
        else
          logLine("ERROR", name + ": authenticate with " + key + " \"" + value + "\": server rejected the handshake");
      }
    }
  }
}

// The lines sing-box 1.12/1.13 writes at the default level for one visit to `host`.
void printVisit(const std::string& host, const std::string& ip) {
  logLine("INFO", "[3423512416 0ms] inbound/tun[tun-in]: inbound connection from 172.19.0.1:51334");
  logLine("INFO", "[3423512416 0ms] inbound/tun[tun-in]: inbound connection to " + ip + ":443");
  logLine("DEBUG", "[3423512416 0ms] router: sniffed protocol: tls, domain: " + host);
  logLine("INFO", "[3423512416 1ms] outbound/vless[proxy]: outbound connection to " + host + ":443");
  logLine("DEBUG", "[1067392735 0ms] dns: exchange " + host + ". IN A");
  logLine("INFO", "[1067392735 12ms] dns: exchanged A " + host + ". 300 IN A " + ip);
  logLine("INFO", "[2714083914 0ms] inbound/tun[tun-in]: inbound packet connection from 172.19.0.1:40112");
  logLine("INFO", "[2714083914 0ms] outbound/direct[direct]: outbound packet connection to [2001:db8::853]:443");
  logLine("ERROR", "[3423512416 5.0s] connection: open connection to " + host +
                       ":443 using outbound/vless[proxy]: dial tcp " + ip + ":443: i/o timeout");
}

#ifdef _WIN32
constexpr const char* kSystemName = "windows";
#else
constexpr const char* kSystemName = "linux";
#endif

int runVersion() {
  if (env("SINGBOX_STANDIN_VERSION_BROKEN") == "1") {
    std::fputs("fatal error: unexpected signal during runtime execution\n", stderr);
    return 2;
  }
  const long delay = envNumber("SINGBOX_STANDIN_VERSION_DELAY_MS", 0);
  if (delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  const Version version = playedVersion();
  std::printf(
      "sing-box version %s\n\nEnvironment: go1.23.6 %s/amd64\nTags: with_gvisor,with_quic\n"
      "Revision: standin\nCGO: disabled\n",
      versionText(version).c_str(), kSystemName);
  return 0;
}

// Holds the TUN interface name for this process's life, as the open device does; false when
// another copy running from the same configuration folder (for stdin, working folder) holds it.
bool claimInterface(std::string configPath, const std::string& name) {
#ifdef _WIN32
  if (configPath == "stdin") configPath = ".\\stdin";
  char resolved[MAX_PATH];
  std::string folder = _fullpath(resolved, configPath.c_str(), sizeof resolved) ? resolved : configPath;
  folder = folder.substr(0, folder.find_last_of("/\\") + 1);
  // A named mutex: nothing on disk, and released by the system when the process ends.
  const std::string key = "Local\\singbox-standin-" + std::to_string(std::hash<std::string>{}(folder)) + "-" + name;
  const HANDLE mutex = CreateMutexA(nullptr, FALSE, key.c_str());
  if (!mutex) return true;
  if (GetLastError() != ERROR_ALREADY_EXISTS) return true;
  CloseHandle(mutex);
  return false;
#else
  char resolved[PATH_MAX];
  if (configPath == "stdin") configPath = std::string(getcwd(resolved, sizeof resolved) ? resolved : ".") + "/stdin";
  std::string folder = realpath(configPath.c_str(), resolved) ? resolved : configPath;
  folder = folder.substr(0, folder.find_last_of('/') + 1);
  // An abstract socket name: nothing on disk, and released by the kernel when the process ends.
  const std::string key = "singbox-standin/" + std::to_string(std::hash<std::string>{}(folder)) + "/" + name;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t length = std::min(key.size(), sizeof address.sun_path - 2);
  std::memcpy(address.sun_path + 1, key.data(), length);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length)) == 0)
    return true;
  ::close(fd);
  return false;
#endif
}

// Read after checkConfig accepted the file, which holds exactly one TUN inbound.
std::string interfaceName() {
  const nlohmann::json config = nlohmann::json::parse(gConfigText, nullptr, false);
  const nlohmann::json& name = config.at("inbounds").at(0).at("interface_name");
  return name.is_string() ? name.get<std::string>() : "tun0";
}

int runRun(const std::string& configPath) {
  const Version version = playedVersion();
  const long logLines = envNumber("SINGBOX_STANDIN_LOG_LINES", 0);
  for (long i = 1; i <= logLines; ++i) logLine("INFO", "log line " + std::to_string(i));

  try {
    checkConfig(configPath, version);
  } catch (const Refusal& refusal) {
    fatal(refusal.text);
  }
  if (!claimInterface(configPath, interfaceName()))
    fatal("start service: start inbound/tun[tun-in]: configure tun interface: device or resource busy");

  if (env("SINGBOX_STANDIN_INVALID_UTF8") == "1") {
    const char bad[] = "INFO[0000] outbound/vless[proxy]: \xff\xfe\xc3( broken \xe2\x82 bytes\n";
    for (int i = 0; i < 3; ++i) std::fwrite(bad, 1, sizeof bad - 1, stderr);
    std::fflush(stderr);
  }
  const long flood = envNumber("SINGBOX_STANDIN_FLOOD_LINES", 0);
  if (flood > 0) {
    const std::string filler(200, 'x');
    std::string chunk;
    for (long i = 1; i <= flood; ++i) {
      chunk += "DEBUG[0000] flood " + std::to_string(i) + " " + filler + "\n";
      if (chunk.size() > 64 * 1024) {
        std::fwrite(chunk.data(), 1, chunk.size(), stderr);
        chunk.clear();
      }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), stderr);
    std::fflush(stderr);
  }
  if (env("SINGBOX_STANDIN_PRINT_SECRETS") == "1") printSecrets();
  const std::string fatalText = env("SINGBOX_STANDIN_FATAL");
  if (!fatalText.empty()) fatal(fatalText);
  const std::string panicText = env("SINGBOX_STANDIN_PANIC");
  if (!panicText.empty()) {
    const std::string dump =
        "panic: " + panicText + "\n\ngoroutine 1 [running]:\nmain.main()\n\t/standin/main.go:1 +0x1d\n";
    std::fwrite(dump.data(), 1, dump.size(), stderr);
    std::fflush(stderr);
    std::exit(2);
  }
  const std::string exitDuring = env("SINGBOX_STANDIN_EXIT_DURING_START");
  if (!exitDuring.empty()) std::exit(int(std::strtol(exitDuring.c_str(), nullptr, 10)));

  logLine("INFO", "inbound/tun[tun-in]: started at orvex-tun (standin: no device created)");
  const long delay = envNumber("SINGBOX_STANDIN_START_DELAY_MS", 50);
  if (env("SINGBOX_STANDIN_NEVER_START") == "1") {
    while (true) {
      if (sleepFor(1000)) closeAndExit();
    }
  }
  if (sleepFor(delay)) closeAndExit();
  char started[64];
  std::snprintf(started, sizeof started, "sing-box started (%.2fs)", double(delay) / 1000.0);
  logLine("INFO", started);
  const std::string visit = env("SINGBOX_STANDIN_VISIT");
  if (!visit.empty()) {
    const std::string ip = env("SINGBOX_STANDIN_VISIT_IP");
    printVisit(visit, ip.empty() ? "203.0.113.80" : ip);
  }

  const long exitAfter = envNumber("SINGBOX_STANDIN_EXIT_AFTER_START_MS", -1);
  const bool ignoreTerm = env("SINGBOX_STANDIN_IGNORE_SIGTERM") == "1";
  const auto startedAt = std::chrono::steady_clock::now();
  while (true) {
    if (sleepFor(20) && !ignoreTerm) closeAndExit();
    gTerminated = 0;
    if (gReload) {
      gReload = 0;
      try {
        checkConfig(configPath, version);
        logLine("INFO", "sing-box started (0.00s)");
      } catch (const Refusal& refusal) {
        logLine("ERROR", "reload service: " + refusal.text);
      }
    }
    if (exitAfter >= 0 && std::chrono::steady_clock::now() - startedAt >= std::chrono::milliseconds(exitAfter)) {
      logLine("ERROR", "standin: exiting as asked");
      std::exit(int(envNumber("SINGBOX_STANDIN_EXIT_CODE", 1)));
    }
  }
}

int usage() {
  std::fputs(
      "Usage:\n  sing-box [command]\n\nAvailable Commands:\n  run         Run service\n  version     Print current "
      "version of sing-box\n",
      stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGTERM, onTerminate);
  std::signal(SIGINT, onTerminate);
#ifdef SIGHUP
  std::signal(SIGHUP, onHangUp);
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  if (args[0] == "version") return runVersion();
  if (args[0] != "run") return usage();
  std::optional<std::string> config;
  for (size_t i = 1; i < args.size(); ++i) {
    if ((args[i] == "-c" || args[i] == "--config") && i + 1 < args.size()) {
      config = args[++i];
    } else if (args[i] == "--disable-color") {
    } else if ((args[i] == "-D" || args[i] == "--directory" || args[i] == "-C") && i + 1 < args.size()) {
      ++i;
    } else {
      std::fprintf(stderr, "Error: unknown flag: %s\n", args[i].c_str());
      return 1;
    }
  }
  if (!config) config = "config.json";
  return runRun(*config);
}

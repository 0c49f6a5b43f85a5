#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string_view>

// The line protocol between the window and orvexproxy-helper, the root process that owns sing-box
// and the kill switch's block on Linux. One JSON object per line, either way. The window sends
// requests {"id": n, "request": name, ...}; the helper answers each with {"id": n, "ok": bool, ...}
// and, once the window asked for "events", pushes {"event": name, ...} lines of its own.
namespace orvex::helper {

using Message = nlohmann::ordered_json;

inline const QString kDefaultSocketPath = QStringLiteral("/run/orvexproxy/helper.sock");
inline const QString kSocketVariable = QStringLiteral("ORVEX_HELPER_SOCKET");

// A configuration fits many times over; anything longer is refused and the connection closed.
inline constexpr qsizetype kMaxLine = 2 * 1024 * 1024;
// Lines nest a configuration inside a request, which adds two levels.
inline constexpr int kMaxDepth = 66;

// The fixed set of requests. Nothing else is answered, and none of them names a path, a program or
// a command line.
enum class Request {
  version,     // the helper's and the engine's version
  connect,     // start the tunnel with the backend's configuration
  disconnect,  // stop it
  status,      // the engine's state, whether the block is up, whose they are
  events,      // from now on push state changes, drops and sing-box's (masked) log lines
  engage,      // install or update the block with the client's API addresses and port
  lift,        // remove the block
  recover,     // the recovery flag: remove a block whose owner no longer runs
  latency,     // TCP connect times to the configuration's endpoints, outside the tunnel
};

std::optional<Request> requestNamed(std::string_view name);
std::string_view requestName(Request request);

// The kinds of failure an answer carries in "error", so that the window raises what the engine
// in its own process would have raised.
inline constexpr std::string_view kErrorState = "state";          // a user-facing engine message
inline constexpr std::string_view kErrorLaunch = "launch";        // sing-box could not be started
inline constexpr std::string_view kErrorCancelled = "cancelled";  // a stop or newer start overtook it
inline constexpr std::string_view kErrorInUse = "inUse";          // another user's tunnel or block
inline constexpr std::string_view kErrorRefused = "refused";
inline constexpr std::string_view kErrorBadRequest = "badRequest";

inline const QString kInUseMessage = QStringLiteral("In use by another user of this computer");

// What the window says when nothing answers at the helper's socket.
QString noHelperMessage(const QString& socketPath);

// The socket the window asks: ORVEX_HELPER_SOCKET, else the default.
QString clientSocketPath();

// One line to send: compact JSON, invalid UTF-8 replaced, a line feed at the end.
QByteArray encode(const Message& message);

// A received line as an object; absent for anything else, for text nested deeper than kMaxDepth
// and for a line longer than kMaxLine.
std::optional<Message> decode(const QByteArray& line);

// Cuts a byte stream into lines. A line that grows past kMaxLine makes feed return false: the
// peer is not following the protocol, and the connection is closed.
class LineBuffer {
 public:
  bool feed(const QByteArray& bytes, const std::function<void(const QByteArray&)>& onLine);

 private:
  QByteArray _pending;
};

// The text member `key` of `object`, or empty.
QString textOf(const Message& object, const char* key);

}  // namespace orvex::helper

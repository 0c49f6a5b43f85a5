/*
 * Carries one message each way as a line of JSON. Outgoing, encode writes an object and ends it
 * with a line feed. Incoming, LineBuffer::feed joins arriving bytes into whole lines, which decode
 * can then check and parse, and textOf reads string members without throwing. Both directions of
 * the name lookup share one table.
 */
#include "vpn/engine/helper_protocol_linux.h"

#include <array>
#include <utility>

#include "core/bounded_json.h"

namespace orvex::helper {

namespace {
// The size must equal the number of rows. A spare slot would hold Request::version with an empty
// text, and requestNamed("") would then find it.
constexpr std::array<std::pair<Request, std::string_view>, 9> kNames{{
    {Request::version, "version"},
    {Request::connect, "connect"},
    {Request::disconnect, "disconnect"},
    {Request::status, "status"},
    {Request::events, "events"},
    {Request::engage, "engage"},
    {Request::lift, "lift"},
    {Request::recover, "recover"},
    {Request::latency, "latency"},
}};
}  // namespace

std::optional<Request> requestNamed(std::string_view name) {
  for (const auto& [request, text] : kNames)
    if (text == name) return request;
  return std::nullopt;
}

std::string_view requestName(Request request) {
  for (const auto& [known, text] : kNames)
    if (known == request) return text;
  return {};
}

QString noHelperMessage(const QString& socketPath) {
  return QStringLiteral(
             "The OrvexProxy helper does not answer at %1. Install the OrvexProxy package, or start the helper with "
             "\"sudo systemctl start orvexproxy-helper.socket\" (by hand: \"sudo orvexproxy-helper\").")
      .arg(socketPath);
}

QString clientSocketPath() {
  const QString configured = qEnvironmentVariable("ORVEX_HELPER_SOCKET");
  return configured.isEmpty() ? kDefaultSocketPath : configured;
}

QByteArray encode(const Message& message) {
  // JSON escapes line feeds inside strings, so the one appended below is the only one in the line.
  // With the default error handler, invalid UTF-8 would throw.
  QByteArray line = QByteArray::fromStdString(message.dump(-1, ' ', false, Message::error_handler_t::replace));
  line.append('\n');
  return line;
}

std::optional<Message> decode(const QByteArray& line) {
  if (line.size() > kMaxLine) return std::nullopt;
  std::optional<Message> parsed = parseBoundedJson(std::string_view(line.constData(), size_t(line.size())), kMaxDepth);
  // Valid JSON that is an array or a bare number is turned down as well.
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

bool LineBuffer::feed(const QByteArray& bytes, const std::function<void(const QByteArray&)>& onLine) {
  // Fed {"a" and then :1} with a line feed and {, the first call keeps 4 bytes; the second
  // delivers {"a":1} and keeps the last brace.
  qsizetype start = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes.at(i) != '\n') continue;
    const qsizetype length = i - start;
    if (_pending.size() + length > kMaxLine) return false;
    _pending.append(bytes.constData() + start, length);
    const QByteArray line = std::move(_pending);
    _pending = QByteArray();
    start = i + 1;
    if (!line.isEmpty()) onLine(line);
  }
  // The unfinished tail counts too, so a peer that never sends a line feed cannot grow the buffer
  // past the limit.
  if (_pending.size() + (bytes.size() - start) > kMaxLine) return false;
  _pending.append(bytes.constData() + start, bytes.size() - start);
  return true;
}

QString textOf(const Message& object, const char* key) {
  if (!object.is_object()) return {};
  const auto found = object.find(key);
  // get<std::string>() throws on a number or null, hence the type check first.
  if (found == object.end() || !found->is_string()) return {};
  return QString::fromStdString(found->get<std::string>());
}

}  // namespace orvex::helper

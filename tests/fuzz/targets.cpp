#include "targets.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "api/api_exception.h"
#include "api/api_response.h"
#include "api/json_readers.h"
#include "vpn/engine/singbox_config.h"
#include "vpn/engine/vpn_engine.h"

namespace orvex::fuzz {

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "decoder fault: %s\n", what);
  std::abort();
}

void require(bool condition, const char* what) {
  if (!condition) fail(what);
}

QByteArray bytes(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

ApiResponse ok(QByteArray body) {
  ApiResponse response;
  response.status = 200;
  response.body = std::move(body);
  response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
  return response;
}

// Runs one decoder the way an endpoint does: an ApiException is its documented refusal and must
// carry a message to show; any other escape is a fault.
template <typename Decode>
void asEndpoint(Decode&& decode) {
  try {
    decode();
  } catch (const ApiException& error) {
    require(!error.message().isEmpty(), "an ApiException without a message");
  } catch (const ResponseFormatError& error) {
    require(error.what()[0] != '\0', "a ResponseFormatError without a message");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "escaped: %s\n", error.what());
    fail("an undocumented exception escaped the decoder");
  }
}

}  // namespace

int profileBody(const std::uint8_t* data, std::size_t size) {
  asEndpoint([&] {
    const AppProfile profile = response::profile(ok(bytes(data, size)));
    const AppUser user = wire::toUser(profile);
    require(!user.displayName.isEmpty(), "an account without a name to show");
  });
  return 0;
}

int vpnConfigBody(const std::uint8_t* data, std::size_t size) {
  asEndpoint([&] {
    const auto config = response::vpnConfig(ok(bytes(data, size)));
    require(config.is_object(), "a configuration that is not an object");
    // The engine gets it as text; that step may not throw either.
    (void)config.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  });
  return 0;
}

// The first byte picks the call (session or poll) and the HTTP status, the rest is the body.
int telegramBody(const std::uint8_t* data, std::size_t size) {
  static constexpr int kStatuses[] = {200, 201, 400, 403, 404, 410, 422, 500};
  if (size == 0) return 0;
  ApiResponse response = ok(bytes(data + 1, size - 1));
  response.status = kStatuses[(data[0] >> 1) % std::size(kStatuses)];
  asEndpoint([&] {
    if (data[0] & 1) {
      const TelegramSession session = response::telegramSession(response);
      require(!session.token.isEmpty(), "a login session without a token");
    } else {
      const TelegramSessionPoll poll = response::telegramPoll(response);
      require(poll.status != TelegramSessionStatus::approved || !poll.accessToken || !poll.accessToken->isEmpty(),
              "an approved poll with an empty token");
    }
  });
  return 0;
}

// A first line starting with "\x01" is the Content-Type header (the charset is the backend's
// choice); the rest is the body.
int ticketsBody(const std::uint8_t* data, std::size_t size) {
  QByteArray input = bytes(data, size);
  ApiResponse response = ok(QByteArray());
  if (input.startsWith('\x01')) {
    const qsizetype end = input.indexOf('\n');
    const QByteArray header = input.mid(1, end < 0 ? -1 : end - 1);
    response.headers = {std::pair<QByteArray, QByteArray>("Content-Type", header)};
    input = end < 0 ? QByteArray() : input.mid(end + 1);
  }
  response.body = input;
  asEndpoint([&] {
    for (const SupportTicketThread& thread : response::supportTickets(response))
      for (const SupportTicketReply& reply : thread.replies) (void)reply.body.size();
  });
  asEndpoint([&] { (void)response::createdTicketCode(response); });
  return 0;
}

// The first two bytes give the status (100..599), the rest is the error body.
int errorBody(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  ApiResponse response = ok(bytes(data + 2, size - 2));
  response.status = 100 + (data[0] << 8 | data[1]) % 500;
  const bool success = response.status >= 200 && response.status <= 299;
  try {
    response::ensureSuccess(response);
    require(success, "a failed status passed as success");
  } catch (const ApiException& error) {
    require(!success, "a success status raised an error");
    require(!error.message().isEmpty(), "an error without a message");
    require(error.statusCode() == response.status, "an error that lost its status");
    require(!error.detail() || !error.detail()->trimmed().isEmpty(), "a blank detail");
  }
  return 0;
}

// The first byte picks the rule-action form and whether the system adds inbound members; the rest
// is the backend's configuration body as the client receives it.
int singboxConfig(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool ruleActions = data[0] & 1;
  nlohmann::ordered_json extras = nlohmann::ordered_json::object();
  if (data[0] & 2) extras["platform"] = {{"http_proxy", {{"enabled", false}}}};
  nlohmann::ordered_json config;
  try {
    config = response::vpnConfig(ok(bytes(data + 1, size - 1)));
  } catch (const ApiException&) {
    return 0;
  }
  const QString text =
      QString::fromStdString(config.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  std::string written;
  try {
    written = singbox::buildDesktopConfig(text, singbox::tunInbound(ruleActions, extras), ruleActions);
  } catch (const EngineStateError&) {
    fail("a configuration the client accepted was refused by the writer");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "escaped: %s\n", error.what());
    fail("an undocumented exception escaped the writer");
  }
  const auto reread = nlohmann::ordered_json::parse(written, nullptr, false);
  require(!reread.is_discarded() && reread.is_object(), "the written file is not a JSON object");
  const auto& inbounds = reread["inbounds"];
  require(inbounds.is_array() && inbounds.size() == 1 && inbounds[0]["tag"] == "tun-in",
          "the written file lacks exactly the client's inbound");
  if (const auto log = reread.find("log"); log != reread.end() && log->is_object()) {
    require(!log->contains("disabled") && !log->contains("timestamp"), "the log section can hide the start line");
    if (const auto level = log->find("level"); level != log->end())
      require(*level == "trace" || *level == "debug" || *level == "info", "a log level that hides the start line");
  }
  return 0;
}

namespace {

QStringList splitAll(const QByteArray& input, qsizetype chunk, int* longest) {
  singbox::LineSplitter splitter;
  QStringList lines;
  const auto onLine = [&](const QString& line) {
    *longest = std::max(*longest, int(line.size()));
    lines << line;
  };
  if (chunk <= 0) {
    splitter.feed(input, onLine);
  } else {
    for (qsizetype at = 0; at < input.size(); at += chunk) {
      splitter.feed(input.mid(at, chunk), onLine);
      // A read that found nothing new, as readyRead can deliver.
      splitter.feed(QByteArray(), onLine);
    }
  }
  splitter.finish(onLine);
  return lines;
}

}  // namespace

// The first byte gives the chunk size the pipe delivers; 0xff repeats the rest but its last byte
// past the longest line the reader keeps whole, then adds that byte.
int singboxOutput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  QByteArray input = bytes(data + 1, size - 1);
  qsizetype chunk = qsizetype(data[0] % 64) + 1;
  if (data[0] == 0xff && input.size() >= 2) {
    const QByteArray unit = input.chopped(1);
    const char last = input.back();
    input = unit.repeated(singbox::LineSplitter::kMaxLine / unit.size() + 2) + last;
    chunk = 4096;
  }
  int longest = 0;
  const QStringList whole = splitAll(input, 0, &longest);
  const QStringList chunked = splitAll(input, chunk, &longest);
  require(whole == chunked, "the lines depend on how the pipe cut the stream");
  require(longest <= singbox::LineSplitter::kMaxLine, "a line longer than the reader keeps");
  singbox::LogTail tail;
  for (const QString& line : whole) {
    require(!line.contains(u'\n') && !line.contains(u'\r'), "a line break inside a line");
    tail.append(line);
  }
  require(tail.lines().size() <= singbox::LogTail::kKeep, "the tail grew past its size");
  require(tail.excerpt().count(u'\n') < singbox::LogTail::kQuote, "the excerpt quotes too much");
  if (const auto version = singbox::parseVersion(input))
    require(version->major >= 0 && version->minor >= 0 && version->patch >= 0, "a negative version");
  return 0;
}

}  // namespace orvex::fuzz

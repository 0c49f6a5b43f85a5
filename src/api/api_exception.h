#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace orvex {

// The error of the whole backend layer. `message` is ready to show to the user as it is.
class ApiException : public std::exception {
 public:
  explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt,
                        std::optional<QString> detail = std::nullopt, bool isTimeout = false)
      : _message(std::move(message)),
        _statusCode(statusCode),
        _detail(std::move(detail)),
        _isTimeout(isTimeout),
        _what(_message.toUtf8()) {}

  const QString& message() const { return _message; }
  const std::optional<int>& statusCode() const { return _statusCode; }
  const std::optional<QString>& detail() const { return _detail; }
  bool isTimeout() const { return _isTimeout; }
  const char* what() const noexcept override { return _what.constData(); }

 private:
  QString _message;
  std::optional<int> _statusCode;
  std::optional<QString> _detail;
  bool _isTimeout;
  QByteArray _what;
};

// A successful answer whose body cannot be decoded where the call reads it strictly (the ticket
// list). Deliberately not an ApiException; what() is ready to show.
class ResponseFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace orvex

#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "platform/single_instance.h"

namespace orvex {

namespace {

QString currentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  QString sid;
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    LPWSTR text = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
      sid = QString::fromWCharArray(text);
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return sid;
}

// Waits at most `limitMs` for an overlapped transfer on `pipe`; cancels it when the time is up.
bool finishTransfer(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, DWORD limitMs, DWORD& moved) {
  if (started) return GetOverlappedResult(pipe, &overlapped, &moved, FALSE) != 0;
  if (GetLastError() != ERROR_IO_PENDING) return false;
  if (WaitForSingleObject(overlapped.hEvent, limitMs) == WAIT_OBJECT_0)
    return GetOverlappedResult(pipe, &overlapped, &moved, FALSE) != 0;
  CancelIoEx(pipe, &overlapped);
  // What completed while it was being cancelled still counts.
  return GetOverlappedResult(pipe, &overlapped, &moved, TRUE) != 0 && moved > 0;
}

// The guard is a mutex in the session's Local\ namespace, owned by the running client's main thread
// for the process's life (Qt's local server cannot be one: on Windows several servers may listen on
// one pipe name). A later launch reaches the running client through the pipe, opened for
// identification only, so that a process squatting on the name cannot act as the elevated client.
class WindowsInstanceGuard : public InstanceGuard {
 public:
  ~WindowsInstanceGuard() override {
    _closePipe();
    // The mutex stays owned until the process ends: the handle is left for the system to close.
  }

  QString setUp() override {
    const QString sid = currentUserSid();
    if (sid.isEmpty()) return QStringLiteral("The user's identity could not be read, so the app cannot tell whether it already runs.");
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    _names = instance::windowsNames(sid, quint32(session));
    const std::wstring mutexName = _names.mutex.toStdWString();
    _mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
    // A mutex that exists but may not be opened is held by a client with other rights: it is
    // treated as held, so this launch hands over to it or leaves.
    if (!_mutex && GetLastError() != ERROR_ACCESS_DENIED)
      return QStringLiteral("The app's instance guard could not be created (error %1).").arg(GetLastError());
    return {};
  }

  bool tryHold() override {
    if (_held) return true;
    if (!_mutex) return false;
    const DWORD result = WaitForSingleObject(_mutex, 0);
    // An abandoned mutex belonged to a client that ended without releasing it: it is ours now.
    _held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    return _held;
  }

  bool handOver(std::chrono::milliseconds limit) override {
    const DWORD limitMs = DWORD(limit.count());
    if (_pipe == INVALID_HANDLE_VALUE) {
      const std::wstring path = L"\\\\.\\pipe\\" + _names.pipe.toStdWString();
      _pipe = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
      if (_pipe == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeW(path.c_str(), limitMs);
        return false;
      }
      OVERLAPPED overlapped{};
      overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      DWORD written = 0;
      const DWORD size = DWORD(sizeof instance::kShowRequest - 1);
      const BOOL started = WriteFile(_pipe, instance::kShowRequest, size, &written, &overlapped);
      const bool sent = finishTransfer(_pipe, overlapped, started, limitMs, written) && written == size;
      CloseHandle(overlapped.hEvent);
      if (!sent) {
        _closePipe();
        return false;
      }
    }
    // A client that has not reached its event loop yet answers later: the same connection is read
    // again next time rather than asked twice.
    const qsizetype wanted = qsizetype(sizeof instance::kShowAnswer - 1);
    while (_answer.size() < wanted) {
      char buffer[16];
      OVERLAPPED overlapped{};
      overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      DWORD read = 0;
      const BOOL started = ReadFile(_pipe, buffer, DWORD(sizeof buffer), &read, &overlapped);
      const bool got = finishTransfer(_pipe, overlapped, started, limitMs, read);
      const DWORD error = GetLastError();
      CloseHandle(overlapped.hEvent);
      if (got) {
        _answer.append(buffer, qsizetype(read));
        continue;
      }
      if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) _closePipe();
      return false;
    }
    const bool answered = _answer.startsWith(instance::kShowAnswer);
    _closePipe();
    return answered;
  }

  QString serverName() const override { return _names.pipe; }

 private:
  void _closePipe() {
    if (_pipe != INVALID_HANDLE_VALUE) CloseHandle(_pipe);
    _pipe = INVALID_HANDLE_VALUE;
    _answer.clear();
  }

  instance::WindowsNames _names;
  HANDLE _mutex = nullptr;
  bool _held = false;
  HANDLE _pipe = INVALID_HANDLE_VALUE;
  QByteArray _answer;
};

}  // namespace

std::unique_ptr<InstanceGuard> platformInstanceGuard() { return std::make_unique<WindowsInstanceGuard>(); }

}  // namespace orvex

// Before the other Windows headers, which need its types.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "core/logging.h"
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

// The integrity level's RID of this process's token (0x3000 for an elevated one).
quint32 currentIntegrityRid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return 0;
  DWORD size = 0;
  GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  quint32 rid = 0;
  if (size > 0 && GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) {
    PSID sid = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
    const UCHAR count = *GetSidSubAuthorityCount(sid);
    if (count > 0) rid = quint32(*GetSidSubAuthority(sid, DWORD(count - 1)));
  }
  CloseHandle(token);
  return rid;
}

// The owner of a kernel object, as a SID string; empty when it cannot be read.
QString ownerOf(HANDLE object) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return {};
  QString text;
  LPWSTR sid = nullptr;
  if (owner && ConvertSidToStringSidW(owner, &sid)) {
    text = QString::fromWCharArray(sid);
    LocalFree(sid);
  }
  LocalFree(descriptor);
  return text;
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
    if (sid.isEmpty())
      return QStringLiteral("The user's identity could not be read, so the app cannot tell whether it already runs.");
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    const quint32 integrity = currentIntegrityRid();
    _names = instance::windowsNames(sid, quint32(session), integrity);
    const std::wstring mutexName = _names.mutex.toStdWString();
    const std::wstring sddl = instance::windowsGuardSddl(integrity).toStdWString();
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
      attributes.lpSecurityDescriptor = descriptor;
    _mutex = CreateMutexW(&attributes, FALSE, mutexName.c_str());
    const DWORD error = GetLastError();
    if (descriptor) LocalFree(descriptor);
    switch (instance::guardObject(_mutex != nullptr, error == ERROR_ALREADY_EXISTS, error == ERROR_ACCESS_DENIED,
                                  _mutex ? ownerOf(_mutex) : QString())) {
      case instance::GuardObject::created:
      case instance::GuardObject::existing: return {};
      case instance::GuardObject::someoneElses:
        // Our clients make the object so that every one of them may open it: one that refuses
        // this client was made by someone else to keep it from starting.
        _someoneElses = true;
        if (_mutex) CloseHandle(_mutex);
        _mutex = nullptr;
        qCWarning(lcApp).noquote() << "[SingleInstance] the instance guard's name is taken by an object this client "
                                      "may not open (not one of its own); going on without the guard";
        return {};
      case instance::GuardObject::failed: break;
    }
    return QStringLiteral("The app's instance guard could not be created (error %1).").arg(error);
  }

  bool tryHold() override {
    if (_held) return true;
    if (_someoneElses) return _held = true;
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
  bool _someoneElses = false;
  HANDLE _pipe = INVALID_HANDLE_VALUE;
  QByteArray _answer;
};

}  // namespace

std::unique_ptr<InstanceGuard> platformInstanceGuard() {
  return std::make_unique<WindowsInstanceGuard>();
}

}  // namespace orvex
